package hostgauge.loader;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotSame;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertTrue;

import hostgauge.jvmtest.FreeTotals;
import java.io.ByteArrayOutputStream;
import java.io.InputStream;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/** Two applications in one JVM, and eight JVMs at once, over the same jar. */
@Tag("loader")
class SharingTest {
    @Test
    void twoClassLoadersInOneJvmEachLoadACopyOfTheirOwn(@TempDir Path dir) throws Exception {
        long total = FreeTotals.read()[0];
        System.setProperty(NativeLoader.TMPDIR_PROPERTY, dir.toString());
        List<URLClassLoader> loaders = new ArrayList<>();
        try {
            List<Class<?>> classes = new ArrayList<>();
            for (int i = 0; i < 2; i++) {
                // No parent: nothing of the jar is shared with the test's own class loader.
                URLClassLoader loader = new URLClassLoader(new URL[] {JarTesting.jar().toUri().toURL()}, null);
                loaders.add(loader);
                Class<?> c = Class.forName("Vellaroska.GestoreNative", true, loader);
                Object g = c.getConstructor().newInstance();
                long free = (Long) c.getMethod("getMemNative").invoke(g);
                assertEquals(total, c.getField("memTot").getLong(g));
                assertEquals(free, c.getField("memFree").getLong(g));
                classes.add(c);
            }
            assertNotSame(classes.get(0), classes.get(1));
            List<String> copies = JarTesting.mapped(dir.toString());
            assertEquals(2, copies.size(), "two copies mapped: " + copies);
            for (String copy : copies) assertTrue(copy.endsWith(" (deleted)"), copy);
            assertEquals(0, JarTesting.filesIn(dir).size(), "each copy deleted once loaded");
        } finally {
            System.clearProperty(NativeLoader.TMPDIR_PROPERTY);
            for (URLClassLoader loader : loaders) loader.close();
        }
    }

    @Test
    void eightJvmsStartedAtOnceWithOneFolderAllPrintReadings(@TempDir Path dir) throws Exception {
        String java = Paths.get(System.getProperty("java.home"), "bin", "java").toString();
        List<Process> jvms = new ArrayList<>();
        for (int i = 0; i < 8; i++) {
            jvms.add(new ProcessBuilder(java, "-Xcheck:jni", "-D" + NativeLoader.TMPDIR_PROPERTY + "=" + dir,
                    "-jar", JarTesting.jar().toString()).redirectErrorStream(true).start());
        }
        for (Process p : jvms) {
            String out = readAll(p.getInputStream());
            assertEquals(0, p.waitFor(), out);
            assertTrue(out.startsWith("hostgauge "), out);
            assertTrue(out.contains("memTot"), out);
            assertEquals(3, out.split("\n").length - 4, "three readings:\n" + out);
            assertFalse(out.contains("WARNING in native method"), out);
        }
        assertEquals(0, JarTesting.filesIn(dir).size());
    }

    private static String readAll(InputStream in) throws Exception {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        byte[] buf = new byte[4096];
        for (int n; (n = in.read(buf)) > 0; ) out.write(buf, 0, n);
        return new String(out.toByteArray(), StandardCharsets.UTF_8);
    }

    /**
     * A web application's layout: the loader's class in the parent class loader (here the
     * test's own, with the jar), the application's own contract class in a child that loads it
     * first. A native binds to the class loader of the class that loads it: each child's class
     * must get the library, not the parent's loader.
     */
    @Test
    void aContractClassInAChildClassLoaderGetsTheLibrary(@TempDir Path dir) throws Exception {
        long total = FreeTotals.read()[0];
        System.setProperty(NativeLoader.TMPDIR_PROPERTY, dir.toString());
        try {
            URL contract = Paths.get(System.getProperty("hostgauge.contract")).toUri().toURL();
            for (int i = 0; i < 2; i++) {
                try (URLClassLoader child = new ChildFirst(contract, SharingTest.class.getClassLoader())) {
                    Class<?> c = Class.forName("Vellaroska.GestoreNative", true, child);
                    assertSame(child, c.getClassLoader());
                    Object g = c.getConstructor().newInstance();
                    c.getMethod("getMemNative").invoke(g);
                    assertEquals(total, c.getField("memTot").getLong(g), "child " + i);
                    assertSame(SharingTest.class.getClassLoader(), NativeLoader.class.getClassLoader());
                }
            }
        } finally {
            System.clearProperty(NativeLoader.TMPDIR_PROPERTY);
        }
    }

    /** Loads the contract class itself, everything else from its parent. */
    private static final class ChildFirst extends URLClassLoader {
        ChildFirst(URL classes, ClassLoader parent) {
            super(new URL[] {classes}, parent);
        }

        @Override
        protected Class<?> loadClass(String name, boolean resolve) throws ClassNotFoundException {
            if (!name.startsWith("Vellaroska.")) return super.loadClass(name, resolve);
            synchronized (getClassLoadingLock(name)) {
                Class<?> c = findLoadedClass(name);
                return c != null ? c : findClass(name);
            }
        }
    }
}
