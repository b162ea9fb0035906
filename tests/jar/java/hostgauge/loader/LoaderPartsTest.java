package hostgauge.loader;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.net.URL;
import java.nio.charset.StandardCharsets;
import java.nio.file.FileSystems;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.Collections;
import java.util.Map;
import java.util.zip.ZipEntry;
import java.util.zip.ZipOutputStream;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/** The loader's parts on their own: its folders, its copies' names, its resources, its error. */
@Tag("loader")
class LoaderPartsTest {
    private static final String RESOURCE = "hostgauge/loader/linux-x86_64/libhostgauge.so";

    /** The user's folder replaced by a link to a folder of the user's own is taken: not followed. */
    @Test
    void aLinkInPlaceOfTheOwnFolderIsTaken(@TempDir Path tmp) throws IOException {
        long uid = Folders.uid();
        Path target = Files.createDirectory(tmp.resolve("target"),
                PosixFilePermissions.asFileAttribute(PosixFilePermissions.fromString("rwx------")));
        Path own = Files.createSymbolicLink(tmp.resolve(Folders.ownName(uid, null)), target);
        Folders folders = new Folders(FileSystems.getDefault(), null, uid, null);
        String why = folders.ownFolder(own);
        assertEquals(own + " is not a folder (a link?)", why);
        assertNull(folders.ownFolder(Files.createDirectory(tmp.resolve("real"))));
    }

    /** The own folder ends exactly owner-only, whatever mode it was left with. */
    @Test
    void theOwnFolderIsMadeExactlyOwnerOnly(@TempDir Path tmp) throws IOException {
        long uid = Folders.uid();
        for (String mode : new String[] {"rwxrwx---", "rwxr-x---", "rwx---rwx", "r-x------", "rwx------"}) {
            Path own = Files.createDirectory(tmp.resolve(mode));
            Files.setPosixFilePermissions(own, PosixFilePermissions.fromString(mode));
            assertNull(new Folders(FileSystems.getDefault(), null, uid, null).ownFolder(own), mode);
            assertEquals("rwx------", PosixFilePermissions.toString(Files.getPosixFilePermissions(own)), mode);
        }
    }

    /** Java 8 and 11 do not name java.library.path in their error: the attempt does. */
    @Test
    void theLibraryPathIsNamedWhereTheJvmDoesNot() {
        String path = System.getProperty("java.library.path");
        Attempts a = new Attempts("Linux", "amd64", "linux-x86_64", NativeLoader.class);
        a.libraryPathFailed(new UnsatisfiedLinkError("no hostgauge in java.library.path"));
        a.libraryPathFailed(new UnsatisfiedLinkError("no hostgauge in java.library.path: " + path));
        String message = a.error().getMessage();
        assertTrue(message.contains("1. System.loadLibrary(\"hostgauge\"): no hostgauge in java.library.path"
                + " (java.library.path " + path + ")"), message);
        assertTrue(message.contains("2. System.loadLibrary(\"hostgauge\"): no hostgauge in java.library.path: "
                + path + "\n") || message.endsWith(path), message);
    }

    /** A name that is there, as a file or as a link to one, is never written. */
    @Test
    void aCopyNeverTakesAnExistingName(@TempDir Path dir) throws IOException {
        Path precious = Files.write(dir.resolve("precious"), "mine".getBytes(StandardCharsets.UTF_8));
        Files.createSymbolicLink(dir.resolve("hostgauge-1.so"), precious);
        Files.createSymbolicLink(dir.resolve("hostgauge-2.so"), dir.resolve("dangling"));
        Files.createFile(dir.resolve("hostgauge-3.so"));
        for (String name : new String[] {"hostgauge-1.so", "hostgauge-2.so", "hostgauge-3.so"}) {
            assertNull(NativeLoader.newFile(dir.toFile(), name), name);
        }
        assertEquals("mine", new String(Files.readAllBytes(precious), StandardCharsets.UTF_8));
        assertTrue(!Files.exists(dir.resolve("dangling")));
        assertNotNull(NativeLoader.newFile(dir.toFile(), "hostgauge-4.so"));
    }

    /** A named folder is checked where it really is: a link to a safe folder serves, to an unsafe one not. */
    @Test
    void aNamedFolderIsCheckedWhereItLeads(@TempDir Path tmp) throws IOException {
        long uid = Folders.uid();
        Path safe = Files.createDirectory(tmp.resolve("safe"));
        Path open = Files.createDirectory(tmp.resolve("open"));
        Files.setPosixFilePermissions(open, PosixFilePermissions.fromString("rwxrwxrwx"));
        Path toSafe = Files.createSymbolicLink(tmp.resolve("to-safe"), safe);
        Path toOpen = Files.createSymbolicLink(tmp.resolve("to-open"), open);
        Folders folders = new Folders(FileSystems.getDefault(), null, uid, Folders.mounts());
        assertEquals(safe.toRealPath(), folders.checkedParent("hostgauge.tmpdir", toSafe.toString(), false));
        IOException e = assertThrows(IOException.class,
                () -> folders.checkedParent("hostgauge.tmpdir", toOpen.toString(), false));
        assertTrue(e.getMessage().contains(open.toRealPath() + " can be written by other users (mode 0777)"),
                e.getMessage());
    }

    /**
     * The common route, a parent that all can write as /tmp, reads only the classes that
     * NativeLoader's documentation names (this class, Platforms and Folders;
     * Leftovers only where the folder holds something, Attempts only when something fails),
     * which is what a load costs a fresh JVM.
     */
    @Test
    void theCommonRouteLoadsTheClassesItsDocumentationNames() throws Exception {
        String jar = System.getProperty("hostgauge.jar");
        String tests = java.nio.file.Paths.get(WhereLoaded.class.getProtectionDomain().getCodeSource()
                .getLocation().toURI()).toString();
        String launcher = java.nio.file.Paths.get(System.getProperty("java.home"), "bin", "java").toString();
        // Below the working folder, where no folder on the way is one that others can write but the
        // last, as /tmp is: a walk through such a folder takes one more class (Folders.Look).
        Path base = Files.createTempDirectory(Paths.get("").toAbsolutePath(), "common-route");
        Path shared = Files.createDirectory(base.resolve("shared"));
        Process chmod = new ProcessBuilder("chmod", "1777", shared.toString()).inheritIO().start();
        assertEquals(0, chmod.waitFor());
        boolean othersAbove = false;
        long uid = Folders.uid();
        for (Path p = base; p != null; p = p.getParent()) {
            long owner = ((Number) Files.getAttribute(p, "unix:uid")).longValue();
            othersAbove |= (owner != 0 && owner != uid) || ((Integer) Files.getAttribute(p, "unix:mode") & 022) != 0;
        }
        try {
            for (int start = 0; start < 2; start++) {  // each makes the own folder, and removes it
                ProcessBuilder pb = new ProcessBuilder(launcher, "-verbose:class", "-Djava.io.tmpdir=" + shared,
                        "-cp", jar + java.io.File.pathSeparator + tests, "hostgauge.loader.WhereLoaded");
                pb.redirectErrorStream(true);
                Process p = pb.start();
                String out = new String(readAll(p.getInputStream()), StandardCharsets.UTF_8);
                assertEquals(0, p.waitFor(), out);
                assertTrue(out.contains("copy: "), out);
                java.util.Set<String> loaded = new java.util.TreeSet<>();
                // Java 8: "[Loaded C from file:...]"; 9 and later: "[...][class,load] C source: file:...".
                java.util.regex.Matcher m = java.util.regex.Pattern
                        .compile("(?:Loaded|class,load\\] ) ?(hostgauge\\.loader\\.[A-Za-z$]+) (?:from|source:) (\\S+)")
                        .matcher(out);
                while (m.find()) {
                    if (m.group(2).contains(jar)) loaded.add(m.group(1));
                }
                java.util.Set<String> named = new java.util.TreeSet<>(java.util.Arrays.asList("hostgauge.loader.Folders",
                        "hostgauge.loader.NativeLoader", "hostgauge.loader.Platforms"));
                if (othersAbove) named.add("hostgauge.loader.Folders$Look");
                assertEquals(named, loaded, "start " + start);
                // Made by the load, where others make names beside it: it went with the copy.
                assertFalse(Files.exists(shared.resolve(JarTesting.ownFolderName())), "start " + start);
            }
        } finally {
            // Whatever a failed start left, so that the build tree keeps nothing of the test.
            try (java.util.stream.Stream<Path> left = Files.walk(base)) {
                for (Path p : (Iterable<Path>) left.sorted(java.util.Comparator.reverseOrder())::iterator) {
                    Files.delete(p);
                }
            }
        }
    }

    /**
     * Where / belongs to neither root nor this user, no folder can pass: the hint names the routes
     * that need none; else a folder of the user's own.
     */
    @Test
    void theHintFollowsWhoseTheRootIs() {
        // uid | owner of / | the rootless hint?
        long[][] cases = {{0, 0, 0}, {1000, 0, 0}, {1000, 1000, 0}, {1000, 65534, 1}, {0, 65534, 1}};
        for (long[] c : cases) {
            String message = Attempts.noFolder("r", c[0], c[1]).getMessage();
            boolean rootless = message.contains("a user namespace that does not map root?");
            assertEquals(c[2] == 1, rootless, message);
            assertEquals(!rootless, message.contains("with -Dhostgauge.tmpdir=<folder>; or,"), message);
            // Either way the route that needs no folder, and how to get its file.
            assertTrue(message.contains("-Dhostgauge.library=<file>"), message);
            assertTrue(message.endsWith("(java -jar hostgauge.jar --extract <folder> writes this machine's"
                    + " native there, as an image is built)"), message);
        }
    }

    /** A setting that is empty is said to be so, not to be missing. */
    @Test
    void anEmptySettingIsNotAMissingOne() throws IOException {
        String[][] cases = {{null, "hostgauge.tmpdir is not set"}, {"", "hostgauge.tmpdir is empty"}};
        Folders folders = new Folders(FileSystems.getDefault(), null, Folders.uid(), null);
        for (String[] c : cases) {
            IOException e = assertThrows(IOException.class,
                    () -> folders.checkedParent("hostgauge.tmpdir", c[0], false));
            assertEquals(c[1], e.getMessage());
        }
    }

    /** A folder that the file system refuses is named with its label, as every reason is. */
    @Test
    void aRefusedFolderIsNamedWithItsLabel() {
        // user.home where no folder can be made
        Map<String, String> settings = Collections.singletonMap("user.home", "/proc/self");
        IOException e = assertThrows(IOException.class,
                () -> new Folders(FileSystems.getDefault(), settings, Folders.uid(), null).parent(2));
        assertTrue(e.getMessage().startsWith("the cache folder /proc/self/.cache: "), e.getMessage());
    }

    /**
     * Where the native's bytes come from for each place a class loader says its class is from:
     * the jar file itself where it holds the loader's class and the entry, else the class loader's
     * own stream (a jar in a jar, its outer jar even with a native of its own, a folder, no
     * location).
     */
    @Test
    void theNativeIsFoundForEveryClassLoaderLayout(@TempDir Path dir) throws IOException {
        byte[] real = readAll(NativeLoader.class.getResourceAsStream("/" + RESOURCE));
        Path own = dir.resolve("own.jar");
        zip(own, "hostgauge/loader/NativeLoader.class", new byte[0],
                RESOURCE, "from the jar".getBytes(StandardCharsets.UTF_8));
        Path outer = dir.resolve("outer.jar");
        zip(outer, "BOOT-INF/lib/hostgauge.jar", real);
        // The outer jar of a nested one, with a native of its own at the path: not the loader's jar.
        Path outerWithNative = dir.resolve("outer-with-native.jar");
        zip(outerWithNative, "BOOT-INF/lib/hostgauge.jar", real,
                RESOURCE, "the outer jar's".getBytes(StandardCharsets.UTF_8));
        Path notAZip = Files.write(dir.resolve("plain.jar"), new byte[] {1, 2, 3});
        Object[][] cases = {
            // location the class loader reports | the bytes read
            {own.toUri().toURL(), "from the jar".getBytes(StandardCharsets.UTF_8)},
            {outer.toUri().toURL(), real},
            {outerWithNative.toUri().toURL(), real},
            {notAZip.toUri().toURL(), real},
            {dir.toUri().toURL(), real},
            {new URL("jar:" + outer.toUri() + "!/BOOT-INF/lib/hostgauge.jar!/"), real},
            {null, real},
        };
        for (Object[] c : cases) {
            assertArrayEquals((byte[]) c[1], Platforms.readResource(RESOURCE, (URL) c[0], NativeLoader.class),
                    String.valueOf(c[0]));
        }
        IOException e = assertThrows(IOException.class,
                () -> Platforms.readResource("hostgauge/loader/none/libhostgauge.so", null, NativeLoader.class));
        assertTrue(e.getMessage().startsWith("cannot read hostgauge/loader/none/libhostgauge.so"), e.getMessage());
    }

    /** Every failed attempt's cause travels with the one error, for a stack trace that shows it. */
    @Test
    void theErrorCarriesEachAttemptsCause(@TempDir Path dir) {
        System.setProperty(NativeLoader.LIBRARY_PROPERTY, dir.resolve("absent.so").toString());
        try {
            UnsatisfiedLinkError error = new NativeLoader(null).run();
            assertEquals(1, error.getSuppressed().length, error.getMessage());
            assertTrue(error.getSuppressed()[0] instanceof UnsatisfiedLinkError);
            assertTrue(error.getMessage().contains(dir.resolve("absent.so").toString()));
        } finally {
            System.clearProperty(NativeLoader.LIBRARY_PROPERTY);
        }
    }

    /** Reasons are sentences: a file system's error says its file and what is wrong, no class name. */
    @Test
    void reasonsNameNoExceptionClass() {
        Object[][] cases = {
            {new java.nio.file.AccessDeniedException("/root/.cache"), "/root/.cache: permission denied"},
            {new java.nio.file.NoSuchFileException("/x"), "/x: does not exist"},
            {new java.nio.file.FileSystemException("/ro/hostgauge-0", null, "Read-only file system"),
                "/ro/hostgauge-0: Read-only file system"},
            {new IOException("No space left on device"), "No space left on device"},
            {new SecurityException("access denied"), "access denied"},
            {new NullPointerException(), "failed unexpectedly (NullPointerException)"},
        };
        for (Object[] c : cases) assertEquals(c[1], Attempts.reason((Throwable) c[0]));
        assertEquals("ALL-UNNAMED", Attempts.module(LoaderPartsTest.class));
    }

    /** A zip of entries: name, bytes, name, bytes... */
    private static void zip(Path file, Object... entries) throws IOException {
        try (OutputStream out = Files.newOutputStream(file); ZipOutputStream zip = new ZipOutputStream(out)) {
            for (int i = 0; i < entries.length; i += 2) {
                zip.putNextEntry(new ZipEntry((String) entries[i]));
                zip.write((byte[]) entries[i + 1]);
                zip.closeEntry();
            }
        }
    }

    private static byte[] readAll(InputStream in) throws IOException {
        try (InputStream stream = in) {
            ByteArrayOutputStream out = new ByteArrayOutputStream();
            byte[] buf = new byte[8192];
            for (int n; (n = stream.read(buf)) > 0; ) out.write(buf, 0, n);
            return out.toByteArray();
        }
    }
}
