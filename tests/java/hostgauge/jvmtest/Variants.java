package hostgauge.jvmtest;

import java.io.File;
import java.io.IOException;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;

/**
 * Other shapes of Vellaroska.GestoreNative, each compiled on its own and loaded by a class loader
 * of its own, so that they can live beside the reference class in one JVM.
 */
public final class Variants {
    private Variants() {}

    /** Loads the variant's Vellaroska.GestoreNative from its own folder, ahead of the parent's. */
    public static Class<?> load(String name) throws Exception {
        File dir = new File(System.getProperty("hostgauge.variants"), name);
        ClassLoader loader = new URLClassLoader(new URL[] {dir.toURI().toURL()},
                Variants.class.getClassLoader()) {
            @Override
            protected Class<?> loadClass(String cls, boolean resolve) throws ClassNotFoundException {
                synchronized (getClassLoadingLock(cls)) {
                    if (cls.startsWith("Vellaroska.")) {
                        Class<?> c = findLoadedClass(cls);
                        if (c == null) c = findClass(cls);
                        if (resolve) resolveClass(c);
                        return c;
                    }
                    return super.loadClass(cls, resolve);
                }
            }
        };
        return Class.forName("Vellaroska.GestoreNative", true, loader);
    }

    /**
     * A fresh copy of the library for the calling variant, beside the variants in the build tree:
     * one library file can be bound to only one class loader. The variant discards it once loaded.
     */
    public static String libraryCopy() {
        try {
            Path lib = Paths.get(System.getProperty("hostgauge.test.library"));
            Path copy = Files.createTempFile(Paths.get(System.getProperty("hostgauge.variants")),
                    "hostgauge-variant-", ".so");
            Files.copy(lib, copy, StandardCopyOption.REPLACE_EXISTING);
            return copy.toString();
        } catch (IOException e) {
            throw new IllegalStateException(e);
        }
    }

    /** Removes a copy: a library stays mapped once loaded, and a JVM killed later leaves nothing. */
    public static void discard(String copy) {
        try {
            Files.deleteIfExists(Paths.get(copy));
        } catch (IOException e) {
            throw new IllegalStateException(e);
        }
    }

    /** Calls a native method; the error it raised comes out unwrapped. */
    public static Object call(Class<?> cls, Object target, String method) throws Throwable {
        Method m = cls.getMethod(method);
        try {
            return m.invoke(Modifier.isStatic(m.getModifiers()) ? null : target);
        } catch (InvocationTargetException e) {
            throw e.getCause();
        }
    }
}
