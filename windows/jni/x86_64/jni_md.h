/* Machine-dependent JNI definitions for 64-bit Windows, used with the JDK's jni.h.
 * x64 has one calling convention, and the JVM looks the plain JNI names up. JNIEXPORT marks
 * nothing: hostgauge-x86_64.def alone decides what the DLL exports. */
#ifndef _JAVASOFT_JNI_MD_H_
#define _JAVASOFT_JNI_MD_H_

#define JNIEXPORT
#define JNIIMPORT
#define JNICALL

/* LLP64: long is 32 bits here too. */
typedef long jint;
typedef long long jlong;
typedef signed char jbyte;

#endif
