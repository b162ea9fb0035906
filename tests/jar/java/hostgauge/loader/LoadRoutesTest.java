package hostgauge.loader;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import Vellaroska.GestoreNative;
import hostgauge.jvmtest.SampleReadings;
import java.io.File;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.condition.EnabledIfSystemProperty;

/**
 * Each route the loader takes, one per JVM: a load happens once per class loader, and the
 * properties it reads are set on the command line. The tests' scripts prepare the folders.
 */
class LoadRoutesTest {
    private static final String MODE = "hostgauge.mode";

    /** The jar alone, with fixture listings mounted: the readings the plain library gives. */
    @Test
    @EnabledIfSystemProperty(named = MODE, matches = "alone")
    void theJarAloneLoadsItsBundledNative() throws Exception {
        for (String dir : System.getProperty("java.library.path").split(File.pathSeparator)) {
            assertFalse(Files.exists(Paths.get(dir, System.mapLibraryName("hostgauge"))), dir);
        }
        SampleReadings.check(new GestoreNative());
        String tmp = new File(System.getProperty("java.io.tmpdir")).getCanonicalPath();
        List<String> copies = JarTesting.mapped(tmp + "/hostgauge-");
        assertEquals(1, copies.size(), "one copy, from the loader's folder: " + copies);
        assertTrue(copies.get(0).endsWith(" (deleted)"), "deleted once loaded: " + copies);
    }

    @Test
    @EnabledIfSystemProperty(named = MODE, matches = "forced")
    void theNamedFileIsLoaded() throws Exception {
        String named = new File(System.getProperty(NativeLoader.LIBRARY_PROPERTY)).getCanonicalPath();
        GestoreNative g = new GestoreNative();
        assertTrue(g.getMemNative() > 0);
        assertEquals(1, JarTesting.mapped(named).size(), named + " is mapped");
        assertEquals(0, JarTesting.mapped("/hostgauge-").size(), "no bundled copy was made");
    }

    @Test
    @EnabledIfSystemProperty(named = MODE, matches = "forced-missing")
    void aNamedFileThatDoesNotLoadIsTheOnlyAttempt() {
        String message = JarTesting.loadError();
        assertTrue(message.contains(new File(System.getProperty(NativeLoader.LIBRARY_PROPERTY)).getAbsolutePath()),
                message);
        assertTrue(message.contains("os.name \"Linux\""), message);
        assertTrue(message.contains("\n  1. the file named by hostgauge.library"), message);
        assertFalse(message.contains("\n  2."), "that file alone: " + message);
    }

    @Test
    @EnabledIfSystemProperty(named = MODE, matches = "unknown-arch")
    void anArchWithoutANativeNamesTheArchAndEveryAttempt() {
        String message = JarTesting.loadError();
        assertTrue(message.contains("os.arch \"riscv64\" (linux-riscv64)"), message);
        assertTrue(message.contains("\n  1. a bundled native: the jar has none for linux-riscv64"), message);
        assertTrue(message.contains("\n  2. System.loadLibrary(\"hostgauge\"): "), message);
        assertTrue(message.contains(System.getProperty("java.library.path")), message);
    }

    /**
     * A bundled native that this JVM cannot load (a soft-float ARM JVM also says "arm") is one
     * failed attempt: the loader goes on to java.library.path and names both.
     */
    @Test
    @EnabledIfSystemProperty(named = MODE, matches = "unloadable")
    void aBundledNativeThatCannotLoadSendsTheLoaderOn() {
        String message = JarTesting.loadError();
        assertTrue(message.contains("os.arch \"arm\" (linux-arm)"), message);
        assertTrue(message.contains("\n  1. the bundled native hostgauge/loader/linux-arm/libhostgauge.so: "),
                message);
        assertTrue(message.contains("\n  2. System.loadLibrary(\"hostgauge\"): "), message);
        assertFalse(message.contains("\n  3."), message);
    }

    /** Installed the old way, on java.library.path: found when the jar cannot serve. */
    @Test
    @EnabledIfSystemProperty(named = MODE, matches = "library-path")
    void theLibraryPathIsTheLastRoute() throws Exception {
        GestoreNative g = new GestoreNative();
        assertTrue(g.getMemNative() > 0);
        String dir = new File(System.getProperty("java.library.path")).getCanonicalPath();
        assertEquals(1, JarTesting.mapped(dir + "/" + System.mapLibraryName("hostgauge")).size());
    }

    @Test
    @EnabledIfSystemProperty(named = MODE, matches = "noexec")
    void aNoexecFolderIsNamedWithThePropertyToSet() {
        String message = JarTesting.loadError();
        String dir = System.getProperty(NativeLoader.TMPDIR_PROPERTY);
        assertTrue(message.contains("the folder " + dir + " is on a file system mounted noexec"), message);
        assertTrue(message.contains("-Dhostgauge.tmpdir=<folder>"), message);
    }

    @Test
    @EnabledIfSystemProperty(named = MODE, matches = "read-only")
    void aReadOnlyFolderIsAClearError() {
        String message = JarTesting.loadError();
        String dir = System.getProperty(NativeLoader.TMPDIR_PROPERTY);
        assertTrue(message.contains("cannot write a copy into " + dir + ": Read-only file system"), message);
        assertTrue(message.contains("-Dhostgauge.tmpdir=<folder>"), message);
    }

    /**
     * The loader's folder under java.io.tmpdir made first by another user (who would block this
     * one for good in a sticky /tmp): left alone, and a fresh private folder beside it serves
     * this load and goes with the copy.
     */
    @Test
    @EnabledIfSystemProperty(named = MODE, matches = "foreign-folder")
    void aFolderTakenByAnotherUserIsLeftAndAFreshOneServes() throws Exception {
        Path tmp = Paths.get(System.getProperty("java.io.tmpdir")).toRealPath();
        Path taken = tmp.resolve("hostgauge-" + NativeLoader.uid());
        assertTrue(Files.isDirectory(taken), "the test's script made " + taken);
        GestoreNative g = new GestoreNative();
        assertTrue(g.getMemNative() > 0);
        List<String> copies = JarTesting.mapped(taken + "-");
        assertEquals(1, copies.size(), "one copy, from a fresh folder beside it: " + JarTesting.mapped("hostgauge-"));
        assertTrue(copies.get(0).endsWith(" (deleted)"), copies.get(0));
        assertEquals(0, JarTesting.filesIn(taken).size(), "nothing written into the other user's folder");
        try (java.util.stream.Stream<Path> entries = Files.list(tmp)) {
            assertEquals(1, entries.count(), "the fresh folder is gone; only the taken one is left");
        }
    }
}
