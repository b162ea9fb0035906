package hostgauge.loader;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.file.FileSystem;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.FileTime;
import java.util.HashMap;
import java.util.Map;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;

/**
 * The folder policy on Windows, where files have owners but no modes and there are no uids: run
 * against an in-memory file system of Windows paths and owners, since no Windows JVM runs here.
 */
@Tag("windows_folders")
class WindowsFoldersTest {
    private static final long NO_UID = -1;
    private static final String TEMP = "C:\\Windows\\Temp";
    private static final String LOCAL = "C:\\Users\\bob\\AppData\\Local";
    private static final long HOUR = 60 * 60 * 1000;

    private static Map<String, String> account(String domain, String user) {
        Map<String, String> settings = new HashMap<>();
        settings.put("user.name", user);
        if (domain != null) settings.put("USERDOMAIN", domain);
        settings.put("java.io.tmpdir", TEMP);
        settings.put("LOCALAPPDATA", LOCAL);
        return settings;
    }

    private static final Map<String, String> BOB = account("CORP", "bob");

    /** bob's machine: a shared temporary folder and his own application data. */
    private static FileSystem machine() throws IOException {
        FileSystem fs = WindowsFileSystem.of("CORP\\bob");
        Files.createDirectories(fs.getPath(TEMP));
        Files.createDirectories(fs.getPath(LOCAL));
        return fs;
    }

    private static Path ownedBy(Path p, String account) throws IOException {
        Files.setOwner(p, p.getFileSystem().getUserPrincipalLookupService().lookupPrincipalByName(account));
        return p;
    }

    private static Path oldCopy(Path dir) throws IOException {
        Path copy = Files.createFile(dir.resolve("hostgauge-5.dll"));
        Files.setLastModifiedTime(copy, FileTime.fromMillis(System.currentTimeMillis() - HOUR));
        return copy;
    }

    @Test
    void theParentsAreTheTemporaryFolderThenTheLocalApplicationData() throws IOException {
        FileSystem fs = machine();
        Folders folders = new Folders(fs, BOB, NO_UID, null);
        assertTrue(folders.windows);
        assertArrayEquals(new String[] {"java.io.tmpdir", "%LOCALAPPDATA%"}, folders.parents);
        assertEquals(fs.getPath(TEMP), folders.parent(0));
        assertEquals(fs.getPath(LOCAL), folders.parent(1));
        // %LOCALAPPDATA% | the reason it cannot serve
        String[][] cases = {
            {"AppData\\Local", "%LOCALAPPDATA% AppData\\Local is not an absolute path"},
            {"", "%LOCALAPPDATA% is empty"},
            {"C:\\Users\\gone\\AppData\\Local", "%LOCALAPPDATA% C:\\Users\\gone\\AppData\\Local does not exist"},
        };
        for (String[] c : cases) {
            Map<String, String> settings = account("CORP", "bob");
            settings.put("LOCALAPPDATA", c[0]);
            IOException e = assertThrows(IOException.class, () -> new Folders(fs, settings, NO_UID, null).parent(1));
            assertEquals(c[1], e.getMessage());
        }
    }

    /**
     * The own folder serves only where it is a folder of this account's own (or of the system or
     * the administrators); else a fresh folder beside it does, and nothing in the other one is
     * touched.
     */
    @Test
    void theOwnFolderIsTheAccountsOrAFreshOneServes() throws IOException {
        String own = Folders.ownName(NO_UID, BOB);
        // who made the own folder (null: nobody yet) | whether it serves
        Object[][] cases = {
            {null, true}, {"CORP\\bob", true}, {"BUILTIN\\Administrators", true}, {"NT AUTHORITY\\SYSTEM", true},
            {"CORP\\mallory", false}, {"LAB\\bob", false},
        };
        for (Object[] c : cases) {
            FileSystem fs = machine();
            Path temp = fs.getPath(TEMP);
            Path theirs = null;
            if (c[0] != null) {
                theirs = Files.createDirectory(temp.resolve(own));
                oldCopy(theirs);
                ownedBy(theirs, (String) c[0]);
            }
            Path dir = new Folders(fs, BOB, NO_UID, null).copyFolder(0, ".dll");
            assertEquals(temp.resolve((Boolean) c[1] ? own : own + "-1"), dir, "made by " + c[0]);
            if (c[1] == Boolean.FALSE) {
                assertTrue(Files.exists(theirs.resolve("hostgauge-5.dll")), "nothing of " + c[0] + "'s removed");
            }
        }
        // Not a folder: a file, or a link to a folder of bob's own.
        FileSystem fs = machine();
        Path temp = fs.getPath(TEMP);
        Path elsewhere = Files.createDirectory(temp.resolve("elsewhere"));
        Files.createSymbolicLink(temp.resolve(own), elsewhere);
        Folders folders = new Folders(fs, BOB, NO_UID, null);
        assertEquals(temp.resolve(own + "-1"), folders.copyFolder(0, ".dll"));
        Files.createFile(fs.getPath(LOCAL).resolve(own));
        assertEquals(fs.getPath(LOCAL).resolve(own + "-1"), folders.copyFolder(1, ".dll"));
    }

    /** The fresh folders: bob's old ones go, anyone else's stay, and a parent full of them gives way. */
    @Test
    void freshFoldersBesideATakenOne() throws IOException {
        FileSystem fs = machine();
        Path temp = fs.getPath(TEMP);
        String own = Folders.ownName(NO_UID, BOB);
        ownedBy(Files.createDirectory(temp.resolve(own)), "CORP\\mallory");
        Path old = Files.createDirectory(temp.resolve(own + "-1"));
        oldCopy(old);
        Files.setLastModifiedTime(old, FileTime.fromMillis(System.currentTimeMillis() - HOUR));
        Path young = Files.createDirectory(temp.resolve(own + "-2"));  // another load's, now
        Path theirs = ownedBy(Files.createDirectory(temp.resolve(own + "-3")), "CORP\\mallory");
        oldCopy(theirs);
        Files.setLastModifiedTime(theirs, FileTime.fromMillis(System.currentTimeMillis() - HOUR));

        Folders folders = new Folders(fs, BOB, NO_UID, null);
        assertEquals(old, folders.copyFolder(0, ".dll"), "the old one, emptied, made afresh");
        try (java.util.stream.Stream<Path> inside = Files.list(old)) {
            assertEquals(0, inside.count());
        }
        assertEquals(temp.resolve(own + "-4"), folders.copyFolder(0, ".dll"));
        assertTrue(Files.exists(young) && Files.exists(theirs.resolve("hostgauge-5.dll")));

        for (int k = 5; k <= Folders.FRESH_NAMES; k++) {
            ownedBy(Files.createDirectory(temp.resolve(own + "-" + k)), "CORP\\mallory");
        }
        // All sixteen taken: a name nobody could take first.
        Path unguessable = folders.copyFolder(0, ".dll");
        String name = unguessable.getFileName().toString();
        assertEquals(temp, unguessable.getParent());
        assertTrue(name.matches(java.util.regex.Pattern.quote(own) + "-[0-9]{5,}"), name);
    }

    /** A file system without owners has nothing to compare: the own folder serves there. */
    @Test
    void aFileSystemWithoutOwnersPasses() throws IOException {
        FileSystem fs = WindowsFileSystem.withoutOwners();
        Path temp = Files.createDirectories(fs.getPath(TEMP));
        String own = Folders.ownName(NO_UID, BOB);
        Folders folders = new Folders(fs, BOB, NO_UID, null);
        assertEquals(null, folders.foreignOwner(Files.createDirectory(temp.resolve("plain"))));
        assertEquals(temp.resolve(own), folders.copyFolder(0, ".dll"));
    }

    /** No two accounts share a folder name, and every name is one Windows can hold. */
    @Test
    void noTwoAccountsShareAName() {
        String[][] accounts = {
            {"CORP", "bob"}, {"LAB", "bob"}, {null, "bob"}, {null, "a.b"}, {null, "a_b"}, {null, "a_002eb"},
            {null, "a b"}, {null, "josé"}, {null, "jos_"}, {null, "con."},
            // Escapes of one length: "_1b" would be both of these.
            {null, "a\u0001b"}, {null, "a\u001b"},
        };
        Map<String, String> seen = new HashMap<>();
        for (String[] a : accounts) {
            String name = Folders.ownName(NO_UID, account(a[0], a[1]));
            assertTrue(name.matches("hostgauge-[A-Za-z0-9_-]+") && !name.endsWith("."), name);
            String before = seen.put(name, a[0] + "\\" + a[1]);
            assertEquals(null, before, name + " for " + a[0] + "\\" + a[1]);
        }
    }
}
