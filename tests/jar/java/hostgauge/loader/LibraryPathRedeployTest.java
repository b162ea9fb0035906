package hostgauge.loader;

import static org.junit.jupiter.api.Assertions.assertEquals;

import hostgauge.jvmtest.FreeTotals;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/** Deployments of one application in one JVM that take the system's native (its own JVM run). */
class LibraryPathRedeployTest {
    /**
     * A web application redeployed with the system's native (the Debian jar, which carries none:
     * here a platform the jar has no native for, with the library on java.library.path): every
     * class loader reads, the old ones still reachable, each after the first through a copy.
     */
    @Test
    @Tag("library_path_redeploy")
    void redeploysWithTheSystemsNativeEachRead(@TempDir Path dir) throws Exception {
        long total = FreeTotals.read()[0];
        System.setProperty(NativeLoader.TMPDIR_PROPERTY, dir.toString());
        List<URLClassLoader> loaders = new ArrayList<>();
        List<Object> readers = new ArrayList<>();  // every deployment kept alive
        try {
            for (int i = 0; i < 3; i++) {
                URLClassLoader loader = new URLClassLoader(new URL[] {JarTesting.jar().toUri().toURL()}, null);
                loaders.add(loader);
                Class<?> c = Class.forName("Vellaroska.GestoreNative", true, loader);
                Object g = c.getConstructor().newInstance();
                c.getMethod("getMemNative").invoke(g);
                assertEquals(total, c.getField("memTot").getLong(g), "deployment " + i);
                readers.add(g);
            }
            List<String> copies = JarTesting.mapped(dir.toString());
            assertEquals(2, copies.size(), "a copy for each deployment after the first: " + copies);
            assertEquals(0, JarTesting.filesIn(dir).size(), "each copy deleted once loaded");
            assertEquals(3, readers.size());
        } finally {
            System.clearProperty(NativeLoader.TMPDIR_PROPERTY);
            for (URLClassLoader loader : loaders) loader.close();
        }
    }

}
