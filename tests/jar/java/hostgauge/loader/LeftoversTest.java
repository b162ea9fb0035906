package hostgauge.loader;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.File;
import java.io.IOException;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.attribute.FileTime;
import java.nio.file.attribute.UserPrincipal;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * What a load removes: old copies in the loader's own folder and the user's old fresh folders,
 * decided by age alone; nothing of another user's, nothing through a link, nothing outside the
 * loader's own folders.
 */
@Tag("loader")
class LeftoversTest {
    private static final long NOW = System.currentTimeMillis();
    private static final long MINUTE = 60_000;
    private static final long HOUR = 60 * MINUTE;

    private static Path aged(Path p, long ageMillis) throws IOException {
        Files.setLastModifiedTime(p, FileTime.fromMillis(NOW - ageMillis));
        return p;
    }

    /** A link's own time (Java sets only its target's), checked: old enough to be looked at. */
    private static Path agedLink(Path link, long ageMillis) throws IOException {
        try {
            Process touch = new ProcessBuilder("touch", "-h", "-d", "@" + (NOW - ageMillis) / 1000, link.toString())
                    .inheritIO().start();
            assertEquals(0, touch.waitFor());
        } catch (InterruptedException e) {
            throw new IOException(e);
        }
        long age = NOW - Files.getLastModifiedTime(link, LinkOption.NOFOLLOW_LINKS).toMillis();
        assertTrue(age >= Leftovers.AGE_MILLIS, "the link is old");
        return link;
    }

    private static Path file(Path dir, String name, long ageMillis) throws IOException {
        return aged(Files.createFile(dir.resolve(name)), ageMillis);
    }

    private static boolean exists(Path p) {
        return Files.exists(p, LinkOption.NOFOLLOW_LINKS);
    }

    /** Only root can hand a file to another user; elsewhere those rows are left out. */
    private static boolean giveAway(Path p) throws IOException {
        if (Folders.uid() != 0) return false;
        UserPrincipal nobody = p.getFileSystem().getUserPrincipalLookupService().lookupPrincipalByName("nobody");
        Files.setOwner(p, nobody);
        return true;
    }

    @Test
    void oldCopiesInTheOwnFolderGoAndNothingElse(@TempDir Path temp) throws IOException {
        // The folder cleaned, and beside it a file that links in it point to.
        Path dir = Files.createDirectory(temp.resolve("own"));
        Path target = file(temp, "precious", HOUR);
        // name | age | kind | whether a load removes it
        Object[][] cases = {
            {"hostgauge-1.so", HOUR, "file", true},
            {"hostgauge-4.so", 11 * MINUTE, "file", true},
            {"hostgauge-9223372036854775807.so", HOUR, "file", true},
            // A JVM between writing and loading its copy, whatever its pid namespace.
            {"hostgauge-2.so", 0L, "file", false},
            {"hostgauge-3.so", 9 * MINUTE, "file", false},
            // Dated ahead: a clock set back since (an hour), or another host's a little ahead.
            {"hostgauge-10.so", -HOUR, "file", true},
            {"hostgauge-11.so", -MINUTE, "file", false},
            // Other suffixes, marks and names that only look like a copy's.
            {"hostgauge-5.dll", HOUR, "file", false},
            {"hostgauge-1.so.x", HOUR, "file", false},
            {"hostgauge-12", HOUR, "file", false},
            {"hostgauge-2024-06.so", HOUR, "file", false},
            {"hostgauge-20240601-1.so", HOUR, "file", false},
            {"hostgauge-.so", HOUR, "file", false},
            {"hostgauge-12345678901234567890.so", HOUR, "file", false},
            {"hostgauge-1a.so", HOUR, "file", false},
            {"xhostgauge-1.so", HOUR, "file", false},
            {"report.pdf", HOUR, "file", false},
            // Never through a link, never a folder.
            {"hostgauge-7.so", HOUR, "link", false},
            {"hostgauge-8.so", HOUR, "folder", false},
        };
        List<String> names = new ArrayList<>();
        for (Object[] c : cases) {
            String name = (String) c[0];
            Path p = dir.resolve(name);
            if (c[2].equals("link")) {
                Files.createSymbolicLink(p, target);
            } else if (c[2].equals("folder")) {
                aged(Files.createDirectory(p), (Long) c[1]);
            } else {
                file(dir, name, (Long) c[1]);
            }
            names.add(name);
        }
        Leftovers.clean(dir, names.toArray(new String[0]), ".so", NOW);
        for (Object[] c : cases) {
            assertEquals(c[3], !exists(dir.resolve((String) c[0])), c[0] + (Boolean.TRUE.equals(c[3]) ? " removed" : " kept"));
        }
        assertTrue(exists(target), "a link's target stays");
    }

    @Test
    void theUsersOldFreshFoldersGo(@TempDir Path parent) throws IOException {
        long uid = Folders.uid();
        String own = Folders.ownName(uid, null);
        Path ownFolder = aged(Files.createDirectory(parent.resolve(own)), HOUR);
        Path elsewhere = Files.createDirectory(parent.resolve("elsewhere"));
        file(elsewhere, "hostgauge-1.so", HOUR);
        // name | what is inside (copies old or young, or a file of the user's) | folder's age | removed?
        Object[][] cases = {
            {own + "-1", "old copy", HOUR, true},
            {own + "-2", "", HOUR, true},
            {own + "-3", "young copy", HOUR, false},
            {own + "-4", "old copy", MINUTE, false},
            {own + "-11", "old copy", -HOUR, true},
            {own + "-5", "notes.txt and old copy", HOUR, false},
            {own + "-6", "old other copy", HOUR, false},
            {own + "-16", "old copy", HOUR, true},
            // Beyond the names a fresh folder takes: never looked at, whatever piles up there.
            {own + "-17", "old copy", HOUR, false},
            {own + "-1234567890123", "old copy", HOUR, false},
            {own + "-10x", "old copy", HOUR, false},
            {own + "-", "old copy", HOUR, false},
            {"hostgauge-" + (uid + 1) + "-7", "old copy", HOUR, false},
        };
        for (Object[] c : cases) {
            Path dir = Files.createDirectory(parent.resolve((String) c[0]));
            String inside = (String) c[1];
            if (inside.equals("old copy")) file(dir, "hostgauge-5.so", HOUR);
            if (inside.equals("young copy")) file(dir, "hostgauge-5.so", 0);
            if (inside.equals("old other copy")) file(dir, "hostgauge-5.dll", HOUR);
            if (inside.startsWith("notes.txt")) file(dir, "notes.txt", HOUR);
            if (inside.endsWith(" and old copy")) file(dir, "hostgauge-6.so", HOUR);
            aged(dir, (Long) c[2]);
        }
        // An old link to an old folder that holds an old copy: neither followed nor removed.
        aged(elsewhere, HOUR);
        Path link = agedLink(Files.createSymbolicLink(parent.resolve(own + "-8"), elsewhere), HOUR);
        Path plainFile = file(parent, own + "-9", HOUR);
        Path theirs = null;
        Path candidate = Files.createDirectory(parent.resolve(own + "-10"));
        file(candidate, "hostgauge-5.so", HOUR);
        if (giveAway(candidate)) {
            theirs = candidate;
        }
        aged(candidate, HOUR);

        new Folders(parent.getFileSystem(), null, uid, Folders.mounts()).cleanFresh(parent, ".so", NOW);

        for (Object[] c : cases) {
            assertEquals(c[3], !exists(parent.resolve((String) c[0])), c[0] + " with " + c[1]);
        }
        assertTrue(exists(ownFolder), "the user's own folder stays");
        assertTrue(exists(link) && exists(elsewhere.resolve("hostgauge-1.so")), "not through a link");
        assertTrue(exists(plainFile));
        assertTrue(exists(parent.resolve(own + "-5").resolve("hostgauge-6.so")),
                "nothing removed from a folder that holds a file of the user's");
        if (theirs != null) assertTrue(exists(theirs.resolve("hostgauge-5.so")), "another user's folder stays");
    }

    /**
     * The loader writes only into a folder of its own in the folder it is given, and removes
     * nothing beside it: not the user's files of the copies' form, old or with marks.
     */
    @Test
    void aLoadRemovesNothingOutsideItsOwnFolders(@TempDir Path dir) throws Exception {
        String[] users = {"hostgauge-2024-06.so", "hostgauge-20240601-1.so", "hostgauge-999999-1.so",
            "hostgauge-3-7.so", "hostgauge-3-7.so.x", "hostgauge-1.so", "hostgauge-1.so.x"};
        for (String name : users) file(dir, name, HOUR);
        System.setProperty(NativeLoader.TMPDIR_PROPERTY, dir.toString());
        try (URLClassLoader loader = new URLClassLoader(new URL[] {JarTesting.jar().toUri().toURL()}, null)) {
            Class<?> c = Class.forName("Vellaroska.GestoreNative", true, loader);
            Object g = c.getConstructor().newInstance();
            assertTrue((Long) c.getMethod("getMemNative").invoke(g) > 0);
        } finally {
            System.clearProperty(NativeLoader.TMPDIR_PROPERTY);
        }
        for (String name : users) assertTrue(exists(dir.resolve(name)), name + " kept");
        String own = Folders.ownName(Folders.uid(), null);
        List<String> copies = JarTesting.mapped(dir.toRealPath() + File.separator + own + File.separator + "hostgauge-");
        assertEquals(1, copies.size(), "the copy came from the loader's own folder: " + JarTesting.mapped(dir.toString()));
    }

    /** A parent that is gone is no error, and is not made. */
    @Test
    void anAbsentParentIsNoError(@TempDir Path dir) {
        new Folders(dir.getFileSystem(), null, 0, null).cleanFresh(dir.resolve("absent"), ".so", NOW);
        assertTrue(!exists(dir.resolve("absent")));
    }
}
