package hostgauge.loader;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import Vellaroska.GestoreNative;
import hostgauge.jvmtest.SampleReadings;
import java.io.File;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.List;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;

/**
 * Each route the loader takes, one per JVM: a load happens once per class loader, and the
 * properties it reads are set on the command line. The tests' scripts prepare the folders. A
 * case's tag names the test that runs it: tag {@code noexec_folder}, test {@code jar_noexec_folder}.
 */
class LoadRoutesTest {
    /** The jar alone, with fixture listings mounted: the readings the plain library gives. */
    @Test
    @Tag("alone")
    void theJarAloneLoadsItsBundledNative() throws Exception {
        for (String dir : System.getProperty("java.library.path").split(File.pathSeparator)) {
            assertFalse(Files.exists(Paths.get(dir, System.mapLibraryName("hostgauge"))), dir);
        }
        SampleReadings.check(new GestoreNative());
        String tmp = new File(System.getProperty("java.io.tmpdir")).getCanonicalPath();
        List<String> copies = JarTesting.mapped(tmp + "/hostgauge-");
        assertEquals(1, copies.size(), "one copy, from the loader's folder: " + copies);
        assertTrue(copies.get(0).endsWith(" (deleted)"), "deleted once loaded: " + copies);
        // The class loader has the library: a second load makes no second copy.
        NativeLoader.load();
        assertEquals(copies, JarTesting.mapped(tmp + "/hostgauge-"), "a second load made a copy");
    }

    @Test
    @Tag("forced_library")
    void theNamedFileIsLoaded() throws Exception {
        String named = new File(System.getProperty(NativeLoader.LIBRARY_PROPERTY)).getCanonicalPath();
        GestoreNative g = new GestoreNative();
        assertTrue(g.getMemNative() > 0);
        assertEquals(1, JarTesting.mapped(named).size(), named + " is mapped");
        assertEquals(0, JarTesting.mapped("/hostgauge-").size(), "no bundled copy was made");
    }

    @Test
    @Tag("forced_library_missing")
    void aNamedFileThatDoesNotLoadIsTheOnlyAttempt() {
        String message = JarTesting.loadError();
        assertTrue(message.contains(new File(System.getProperty(NativeLoader.LIBRARY_PROPERTY)).getAbsolutePath()),
                message);
        assertTrue(message.contains("os.name \"Linux\""), message);
        assertTrue(message.contains("\n  1. the file named by hostgauge.library"), message);
        assertFalse(message.contains("\n  2."), "that file alone: " + message);
    }

    /** A named file that is no library: its name once, then the JVM's reason. */
    @Test
    @Tag("forced_library_not_a_library")
    void aNamedFileThatIsNoLibraryIsNamedOnce() throws Exception {
        String message = JarTesting.loadError();
        String file = new File(System.getProperty(NativeLoader.LIBRARY_PROPERTY)).getAbsolutePath();
        String line = message.substring(message.indexOf("\n  1. ") + 6);
        assertTrue(line.startsWith("the file named by hostgauge.library, " + file + ": "), message);
        String reason = line.substring(("the file named by hostgauge.library, " + file + ": ").length());
        assertFalse(reason.isEmpty() || reason.contains(file), message);
    }

    @Test
    @Tag("unknown_arch")
    void anArchWithoutANativeNamesTheArchAndEveryAttempt() {
        String message = JarTesting.loadError();
        assertTrue(message.contains("os.arch \"sparcv9\" (linux-sparcv9)"), message);
        assertTrue(message.contains("\n  1. a bundled native: the jar has none for linux-sparcv9"), message);
        assertTrue(message.contains("\n  2. System.loadLibrary(\"hostgauge\"): "), message);
        assertTrue(message.contains(System.getProperty("java.library.path")), message);
    }

    /**
     * A bundled native that this JVM cannot load (a soft-float ARM JVM also says "arm") is one
     * failed attempt: the loader goes on to java.library.path and names both.
     */
    @Test
    @Tag("unloadable_native")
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
    @Tag("unknown_arch_library_path")
    @Tag("unloadable_native_library_path")
    @Tag("read_only_folder_library_path")
    void theLibraryPathIsTheLastRoute() throws Exception {
        GestoreNative g = new GestoreNative();
        assertTrue(g.getMemNative() > 0);
        String dir = new File(System.getProperty("java.library.path")).getCanonicalPath();
        assertEquals(1, JarTesting.mapped(dir + "/" + System.mapLibraryName("hostgauge")).size());
    }

    @Test
    @Tag("noexec_folder")
    void aNoexecFolderIsNamedWithThePropertyToSet() throws Exception {
        String message = JarTesting.loadError();
        String dir = System.getProperty(NativeLoader.TMPDIR_PROPERTY);
        assertTrue(message.contains(NativeLoader.TMPDIR_PROPERTY + " " + dir
                + " is on a file system mounted noexec, where no library can be mapped"), message);
        assertTrue(message.contains("-Dhostgauge.tmpdir=<folder>"), message);
        assertFalse(message.matches("(?s).*hostgauge-[0-9]+\\.so.*"), "no copy was written to be refused: " + message);
        assertEquals(0, JarTesting.filesIn(Paths.get(dir)).size(), "nothing written there");
    }

    /** A noexec java.io.tmpdir, common hardening, gives way to the next folder before anything is written. */
    @Test
    @Tag("noexec_tmpdir")
    void aNoexecTmpdirGivesWayToTheNextFolder() throws Exception {
        Path runtime = Paths.get(System.getenv("XDG_RUNTIME_DIR")).toRealPath();
        GestoreNative g = new GestoreNative();
        assertTrue(g.getMemNative() > 0);
        List<String> copies = JarTesting.mapped(runtime.resolve(JarTesting.ownFolderName()) + "/");
        assertEquals(1, copies.size(), "the copy from $XDG_RUNTIME_DIR: " + JarTesting.mapped("hostgauge-"));
        Path tmp = Paths.get(System.getProperty("java.io.tmpdir"));
        assertEquals(0, JarTesting.filesIn(tmp).size(), "nothing written into the noexec folder");
    }

    /** An own folder left without its owner's bits (a start under umask 0277) is made usable. */
    @Test
    @Tag("short_owner_bits")
    void anOwnFolderWithoutItsOwnersBitsIsMadeUsable() throws Exception {
        Path own = Paths.get(System.getProperty("java.io.tmpdir")).toRealPath()
                .resolve(JarTesting.ownFolderName());
        assertEquals("r-x------", PosixFilePermissions.toString(Files.getPosixFilePermissions(own)));
        GestoreNative g = new GestoreNative();
        assertTrue(g.getMemNative() > 0);
        assertEquals("rwx------", PosixFilePermissions.toString(Files.getPosixFilePermissions(own)));
        assertEquals(1, JarTesting.mapped(own + "/").size(), JarTesting.mapped("hostgauge-").toString());
    }

    @Test
    @Tag("read_only_folder")
    void aReadOnlyFolderIsAClearError() throws Exception {
        String message = JarTesting.loadError();
        String dir = System.getProperty(NativeLoader.TMPDIR_PROPERTY);
        // The system's words for it, in the JVM's locale ("Read-only file system" in English).
        String readOnly = assertThrows(java.nio.file.FileSystemException.class,
                () -> Files.createDirectory(Paths.get(dir, "probe"))).getReason();
        assertTrue(message.contains(dir + "/" + JarTesting.ownFolderName() + ": " + readOnly), message);
        assertTrue(message.contains("-Dhostgauge.tmpdir=<folder>"), message);
    }

    /**
     * The loader's folder under java.io.tmpdir made first by another user (who would block this
     * one for good in a sticky /tmp), or a file system mounted over its name (which may report
     * any owner and mode): left alone, and a fresh private folder beside it serves this load and
     * goes with the copy.
     */
    @Test
    @Tag("foreign_folder")
    @Tag("mounted_own_folder")
    void aFolderTakenByAnotherUserIsLeftAndAFreshOneServes() throws Exception {
        Path tmp = Paths.get(System.getProperty("java.io.tmpdir")).toRealPath();
        Path taken = tmp.resolve(JarTesting.ownFolderName());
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

    /**
     * A named folder that others may write to without the sticky bit: another user could put his
     * own library in place of the copy between its check and its load. Not used; nothing is
     * written there.
     */
    @Test
    @Tag("unsafe_named_folder")
    void aNamedFolderThatOthersCanWriteIsNotUsed() throws Exception {
        String message = JarTesting.loadError();
        String dir = System.getProperty(NativeLoader.TMPDIR_PROPERTY);
        assertTrue(message.contains("hostgauge.tmpdir " + dir + " is not safe for code: "
                + dir + " can be written by other users (mode 0777) and is not sticky"), message);
        assertTrue(message.contains("-Dhostgauge.tmpdir=<folder>"), message);
        assertTrue(message.contains("\n  2. System.loadLibrary"), "went on: " + message);
        assertEquals(0, JarTesting.filesIn(Paths.get(dir)).size());
    }

    /** A folder above the named one that belongs to another user, who could swap what is below. */
    @Test
    @Tag("foreign_ancestor")
    void aNamedFolderUnderAnotherUsersFolderIsNotUsed() {
        String message = JarTesting.loadError();
        String dir = System.getProperty(NativeLoader.TMPDIR_PROPERTY);
        String parent = Paths.get(dir).getParent().toString();
        assertTrue(message.contains("is not safe for code: " + parent + " belongs to another user (uid 65534)"), message);
    }

    /**
     * java.io.tmpdir that others may write to without the sticky bit (a Kubernetes emptyDir): the
     * user's runtime folder serves instead, and nothing is written into java.io.tmpdir.
     */
    @Test
    @Tag("unsafe_tmpdir")
    void anUnsafeTmpdirGivesWayToTheRuntimeFolder() throws Exception {
        assertTrue(new GestoreNative().getMemNative() > 0);
        Path runtime = Paths.get(System.getenv("XDG_RUNTIME_DIR")).toRealPath();
        List<String> copies = JarTesting.mapped(runtime + "/" + JarTesting.ownFolderName() + "/hostgauge-");
        assertEquals(1, copies.size(), "one copy, from the runtime folder: " + JarTesting.mapped("hostgauge-"));
        assertEquals(0, JarTesting.filesIn(Paths.get(System.getProperty("java.io.tmpdir"))).size());
    }

    /** No safe folder at all: one message that says which folders failed, why, and what to do. */
    @Test
    @Tag("no_safe_folder")
    void withNoSafeFolderTheMessageSaysWhichFailedAndWhy() {
        String message = JarTesting.loadError();
        String tmp = System.getProperty("java.io.tmpdir");
        String home = System.getProperty("user.home");
        assertTrue(message.contains("java.io.tmpdir " + tmp + " is not safe for code: " + tmp
                + " can be written by other users (mode 0777) and is not sticky"), message);
        assertTrue(message.contains(home + "/.cache is not safe for code: " + home + " can be written"), message);
        assertTrue(message.contains("-Dhostgauge.tmpdir=<folder>"), message);
        assertTrue(message.contains("\n  2. System.loadLibrary"), "went on: " + message);
    }

    /** A missing java.io.tmpdir is not made (it would be made with the loader's own mode). */
    @Test
    @Tag("missing_tmpdir")
    void aMissingTmpdirIsNotMadeAndSaidToBeMissing() {
        String message = JarTesting.loadError();
        String tmp = System.getProperty("java.io.tmpdir");
        assertTrue(message.contains("java.io.tmpdir " + tmp + " does not exist"), message);
        assertFalse(Files.exists(Paths.get(tmp)), tmp + " was made");
    }

    @Test
    @Tag("named_file")
    void aNamedFileInPlaceOfAFolderIsSaidToBeAFile() {
        String message = JarTesting.loadError();
        String dir = System.getProperty(NativeLoader.TMPDIR_PROPERTY);
        assertTrue(message.contains("hostgauge.tmpdir " + dir + " is not a folder"), message);
    }

    /**
     * Two class loaders and hostgauge.library: the JDK loads a file into one class loader only,
     * so the second gets a copy of it.
     */
    @Test
    @Tag("forced_library_two_loaders")
    void theNamedFileServesTwoClassLoaders() throws Exception {
        String named = new File(System.getProperty(NativeLoader.LIBRARY_PROPERTY)).getCanonicalPath();
        for (int i = 0; i < 2; i++) {
            try (java.net.URLClassLoader loader = new java.net.URLClassLoader(
                    new java.net.URL[] {JarTesting.jar().toUri().toURL()}, null)) {
                Class<?> c = Class.forName("Vellaroska.GestoreNative", true, loader);
                Object g = c.getConstructor().newInstance();
                assertTrue((Long) c.getMethod("getMemNative").invoke(g) > 0, "class loader " + i);
            }
        }
        assertEquals(1, JarTesting.mapped(named).size(), "the file itself, for the first");
        String tmp = new File(System.getProperty("java.io.tmpdir")).getCanonicalPath();
        assertEquals(1, JarTesting.mapped(tmp + "/hostgauge-").size(), "a copy for the second");
    }

    /** JDK 24 and later told to deny native access to code not granted it: a hint, not a crash. */
    @Test
    @Tag("denied_native_access")
    void deniedNativeAccessNamesTheOption() {
        String message = JarTesting.loadError();
        String hint = "start it with --enable-native-access=ALL-UNNAMED)";
        int first = message.indexOf("\n  1. the bundled native ");
        int second = message.indexOf("\n  2. System.loadLibrary");
        assertTrue(first >= 0 && second > first, "went on: " + message);
        // The first attempt says what helps, once; no folder can.
        assertTrue(message.substring(first, second).contains(hint), message);
        assertEquals(message.indexOf(hint), message.lastIndexOf(hint), message);
        assertFalse(message.contains("-D" + NativeLoader.TMPDIR_PROPERTY), message);
        assertTrue(!message.contains("Exception"), "no exception class names: " + message);
    }

    /**
     * java.io.tmpdir with letters that the C locale's file names cannot hold: no path can be made
     * of it, so the cache folder in the home directory serves.
     */
    @Test
    @Tag("unencodable_tmpdir")
    void aTmpdirThatCannotBeAPathGivesWayToTheCacheFolder() throws Exception {
        assertTrue(new GestoreNative().getMemNative() > 0);
        String cache = Paths.get(System.getProperty("user.home"), ".cache", JarTesting.ownFolderName())
                .toRealPath().toString();
        assertEquals(1, JarTesting.mapped(cache + "/hostgauge-").size(), JarTesting.mapped("hostgauge-").toString());
    }
}
