/* Machine-dependent JNI definitions for 32-bit Windows, used with the JDK's jni.h.
 * JNIEXPORT marks nothing: hostgauge-x86.def alone decides what the DLL exports, so that only the
 * decorated names the JVM looks up appear in its export table. */
#ifndef _JAVASOFT_JNI_MD_H_
#define _JAVASOFT_JNI_MD_H_

#define JNIEXPORT
#define JNIIMPORT
/* The callee removes the arguments: the convention the JVM calls native methods with. */
#define JNICALL __stdcall

typedef long jint;
typedef long long jlong;
typedef signed char jbyte;

#endif
