package hostgauge.loader;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.attribute.FileTime;
import java.nio.file.attribute.PosixFilePermissions;
import java.nio.file.attribute.UserPrincipal;
import java.util.ArrayList;
import java.util.Collections;
import java.util.Map;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/** Which folders may hold a copy that is loaded as code. */
@Tag("loader")
class FolderChecksTest {
    private static Path folder(Path parent, String name, String mode) throws IOException {
        Path dir = Files.createDirectory(parent.resolve(name));
        Files.setPosixFilePermissions(dir, PosixFilePermissions.fromString(mode));
        return dir;
    }

    private static Path realPath(Folders folders, Path path) throws IOException {
        return folders.realPath(path, new ArrayList<Map<String, Object>>());
    }

    /** Why a real path is not safe for the uid, as the loader walks it without a mount table. */
    private static String unsafe(Path real, long uid) throws IOException {
        ArrayList<Map<String, Object>> chain = new ArrayList<>();
        new Folders(real.getFileSystem(), null, uid, null).realPath(real, chain);
        return Folders.unsafe(real, chain, uid, false);
    }

    private static void setMode(Path dir, int mode) throws IOException {
        // setPosixFilePermissions has no sticky bit.
        Process chmod = new ProcessBuilder("chmod", Integer.toOctalString(mode), dir.toString()).inheritIO().start();
        try {
            assertEquals(0, chmod.waitFor());
        } catch (InterruptedException e) {
            throw new IOException(e);
        }
    }

    @Test
    void modesAlongThePath(@TempDir Path tmp) throws IOException {
        long uid = Folders.uid();
        Path base = tmp.toRealPath();
        // mode of the folder above the copies' | whether it may hold them
        Object[][] cases = {
            {0755, true}, {0700, true}, {0775, false}, {0757, false}, {0777, false},
            {01777, true}, {01775, true}, {0770 | 01000, true},
        };
        for (Object[] c : cases) {
            int mode = (Integer) c[0];
            Path parent = folder(base, "p" + Integer.toOctalString(mode), "rwx------");
            setMode(parent, mode);
            Path copies = folder(parent, "copies", "rwx------");
            String why = unsafe(copies, uid);
            assertEquals(c[1], why == null, Integer.toOctalString(mode) + ": " + why);
            if (why != null) {
                assertTrue(why.startsWith(parent + " can be written by other users (mode 0"), why);
            }
        }
    }

    @Test
    void aFolderAboveThatBelongsToAnotherUserIsRefused(@TempDir Path tmp) throws Exception {
        assumeTrue(Folders.uid() == 0, "needs root to hand a folder over");
        Path parent = folder(tmp.toRealPath(), "theirs", "rwxr-xr-x");
        Path copies = folder(parent, "copies", "rwx------");
        UserPrincipal nobody = parent.getFileSystem().getUserPrincipalLookupService().lookupPrincipalByName("nobody");
        Files.setOwner(parent, nobody);
        String why = unsafe(copies, 0);
        assertTrue(why != null && why.startsWith(parent + " belongs to another user (uid "), String.valueOf(why));
        // Where only owners can be compared (Windows), the folder must be the account's.
        Map<String, String> root = Collections.singletonMap("user.name", "root");
        Folders folders = new Folders(parent.getFileSystem(), root, -1, null);
        assertEquals(parent + " belongs to nobody", folders.foreignOwner(parent));
        assertNull(folders.foreignOwner(copies));
    }

    /**
     * A named folder declared the user's alone (a pod's emptyDir) serves whatever its own mode
     * says; a folder above it, or one of the other parents, is held to the modes as ever. The
     * message that such a folder's refusal ends in names the setting.
     */
    @Test
    void aNamedFolderDeclaredTheUsersAloneServesWhateverItsMode(@TempDir Path tmp) throws IOException {
        long uid = Folders.uid();
        Path base = tmp.toRealPath();
        Path open = folder(base, "open", "rwxrwxrwx");
        Path below = folder(open, "below", "rwx------");
        java.nio.file.FileSystem fs = base.getFileSystem();
        Map<String, String> settings = new java.util.HashMap<>();
        settings.put("hostgauge.tmpdir", open.toString());
        IOException refused = assertThrows(IOException.class,
                () -> new Folders(fs, settings, uid, null).checkedParent("hostgauge.tmpdir", open.toString(), false));
        String why = open + " can be written by other users (mode 0777) and is not sticky";
        assertTrue(refused.getMessage().endsWith(why), refused.getMessage());
        settings.put("hostgauge.tmpdir.trusted", "true");
        Folders declared = new Folders(fs, settings, uid, null);
        assertEquals(open, declared.checkedParent("hostgauge.tmpdir", open.toString(), false));
        for (String[] c : new String[][] {{"hostgauge.tmpdir", below.toString()}, {"java.io.tmpdir", open.toString()}}) {
            IOException e = assertThrows(IOException.class, () -> declared.checkedParent(c[0], c[1], false));
            assertTrue(e.getMessage().endsWith(why), e.getMessage());
        }
        assertTrue(Attempts.noFolder("java.io.tmpdir /tmp is not safe for code: " + why, uid, 0).getMessage()
                .contains("declare it so with -Dhostgauge.tmpdir=<folder> -Dhostgauge.tmpdir.trusted=true; or,"));
        assertFalse(Attempts.noFolder("java.io.tmpdir /tmp does not exist", uid, 0).getMessage().contains("trusted"));
    }

    /** Mount lines as the kernel writes them, for a table of the tests' own. */
    private static String[] table(String... lines) {
        return Folders.mounts(String.join("\n", lines) + "\n");
    }

    private static final String[] MOUNTS = table(
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw",
        "30 22 0:30 / /tmp rw,nosuid,nodev shared:5 master:2 - tmpfs tmpfs rw",
        "31 22 0:31 / /var/tmp rw,noexec - tmpfs tmpfs rw",
        "40 30 0:40 / /tmp/a\\011b rw,noexec - tmpfs x rw",
        "41 30 0:41 / /tmp/new\\012line rw,noexec - tmpfs x rw",
        "42 30 0:42 / /tmp/back\\134slash rw,noexec - tmpfs x rw",
        "43 30 0:43 / /tmp/sp\\040ace rw,noexec - tmpfs x rw",
        "44 30 0:44 / /tmp/caf\u00e9 rw,noexec - tmpfs x rw",
        "50 30 0:50 / /tmp/over rw,noexec - tmpfs x rw",
        "51 50 0:51 / /tmp/over rw - tmpfs x rw",
        "60 30 0:60 / /tmp/theirs rw,nosuid,nodev,relatime - fuse.lie lie rw,user_id=1001,group_id=1001,allow_other",
        "61 30 0:61 / /tmp/mine rw - fuse.sshfs host: rw,user_id=1000,group_id=1000",
        "62 30 0:62 / /tmp/roots rw - fuse x rw,user_id=0,group_id=0",
        "63 30 0:63 / /tmp/nameless rw - fuseblk /dev/sdb1 rw,default_permissions",
        "64 30 0:64 / /tmp/hidden rw - fuse.x x rw,user_id=1001,group_id=1001",
        "65 64 0:65 / /tmp/hidden rw - tmpfs x rw",
        "66 30 0:66 / /tmp/t\\040user_id=1000 rw - fuse.x x rw,group_id=1001,user_id=1001");

    /** What the mount table says of a path: noexec where it is, other users' mounts on its way. */
    @Test
    void theMountTableIsReadInFull() {
        // path | noexec | who mounted what it lies on, for uid 1000 (null: root or the user)
        Object[][] cases = {
            {"/tmp/a\tb/x", true, null}, {"/tmp/new\nline", true, null}, {"/tmp/back\\slash/y", true, null},
            {"/tmp/sp ace", true, null}, {"/tmp/caf\u00e9", true, null}, {"/tmp/a", false, null},
            {"/var/tmp/x", true, null}, {"/var/tmpx", false, null}, {"/var", false, null},
            {"/tmp/over/x", false, null}, {"/", false, null}, {"/tmp", false, null},
            {"/tmp/theirs", false, "uid 1001"}, {"/tmp/theirs/deep/hostgauge-1000", false, "uid 1001"},
            {"/tmp/theirsx", false, null}, {"/tmp/mine/x", false, null}, {"/tmp/roots", false, null},
            {"/tmp/nameless/x", false, "cannot be known"}, {"/tmp/hidden/x", false, null},
            {"/tmp/t user_id=1000/x", false, "uid 1001"},
        };
        for (Object[] c : cases) {
            String path = (String) c[0];
            assertEquals(c[1], Folders.isNoexec(MOUNTS, path), path);
            String why = Folders.foreignMount(MOUNTS, path, 1000);
            if (c[2] == null) {
                assertNull(why, path);
            } else {
                assertTrue(why != null && why.contains((String) c[2]), path + ": " + why);
            }
        }
        // Another user's mount is a mount of another user's for each side.
        assertNull(Folders.foreignMount(MOUNTS, "/tmp/theirs/x", 1001));
        assertTrue(Folders.foreignMount(MOUNTS, "/tmp/mine/x", 1001).endsWith("by another user (uid 1000)"));
        assertEquals("/tmp/theirs/x lies on a file system mounted at /tmp/theirs by another user (uid 1001)",
                Folders.foreignMount(MOUNTS, "/tmp/theirs/x", 0 + 1000));
        assertNull(Folders.foreignMount(null, "/tmp/theirs", 1000), "no table: mounts decide nothing");
    }

    /** Every kind of FUSE mount is one that its user_id names, the only one in a table or not. */
    @Test
    void everyKindOfFuseMountIsItsMounters() {
        for (String type : new String[] {"fuse", "fuseblk", "fuse.sshfs"}) {
            String[] alone = table("22 1 8:1 / / rw - ext4 /dev/sda1 rw",
                    "60 22 0:60 / /tmp/theirs rw - " + type + " x rw,user_id=1001,group_id=1001");
            String why = Folders.foreignMount(alone, "/tmp/theirs/x", 1000);
            assertTrue(why != null && why.endsWith("by another user (uid 1001)"), type + ": " + why);
        }
        // A root that is noexec or another user's covers every path.
        String[] noexec = table("22 1 8:1 / / ro,noexec - ext4 /dev/sda1 ro");
        assertTrue(Folders.isNoexec(noexec, "/tmp/x") && Folders.isNoexec(noexec, "/"));
        String[] theirRoot = table("22 1 0:22 / / rw - fuse.x x rw,user_id=1001,group_id=1001");
        assertTrue(Folders.foreignMount(theirRoot, "/tmp/x", 1000) != null);
    }

    /**
     * In a user namespace, a FUSE mount's user_id is its mounter's number in the namespace that
     * mounted it, this one's or one above: it names this user only where the namespace maps the
     * uid onto itself. Root's is root's in either.
     */
    @Test
    void aMounterNamedInAUserNamespaceIsTheUsersOnlyWhereBothNumberingsAgree() {
        String[] mounts = table("22 1 8:1 / / rw - ext4 /dev/sda1 rw",
                "60 22 0:60 / /tmp/app rw - fuse.lie lie rw,user_id=62002,group_id=62002",
                "61 22 0:61 / /tmp/roots rw - fuse.x x rw,user_id=0,group_id=0");
        String shifted = "         0          0          1\n     62002      62001          1\n";
        // uid_map | uid | whether /tmp/app is the uid's own
        Object[][] cases = {
            {"         0          0 4294967295\n", 62002L, true}, {"62002 62002 1\n", 62002L, true},
            {"60000 60000 5000\n", 62002L, true},
            {shifted, 62002L, false},  // 62002 above the namespace is another user
            {"0 1000 1\n1 100000 65536\n", 62002L, false}, {"", 62002L, false}, {"62002 62002\n", 62002L, false},
            {shifted, 62003L, false},
        };
        for (Object[] c : cases) {
            long uid = (Long) c[1];
            String[] seen = Folders.numbered(mounts, uid, (String) c[0]);
            String why = Folders.foreignMount(seen, "/tmp/app/x", uid);
            assertEquals(c[2], why == null, c[0] + " as uid " + uid + ": " + why);
            assertNull(Folders.foreignMount(seen, "/tmp/roots/x", uid), c[0] + " as uid " + uid);
        }
        assertEquals("/tmp/app lies on a file system mounted at /tmp/app by user_id=62002 of a user namespace"
                + " whose numbering this one's may not share",
                Folders.foreignMount(Folders.numbered(mounts, 62002, shifted), "/tmp/app", 62002));
    }

    /**
     * The name-by-name walk checks the root and every name it reaches: after "." and "..", and
     * the rest of the path after a link. It takes 40 links and refuses the 41st.
     */
    @Test
    void theWalkChecksEveryNameItReaches(@TempDir Path tmp) throws IOException {
        long uid = Folders.uid();
        long other = uid + 1;
        Path base = tmp.toRealPath();
        Path theirs = folder(base, "theirs", "rwx------");
        folder(theirs, "deep", "rwx------");
        Path mine = folder(base, "mine", "rwx------");
        Files.createSymbolicLink(base.resolve("to-base"), base);
        Files.createSymbolicLink(base.resolve("to-mine"), Paths.get("mine"));
        Path chain = mine;
        for (int k = 0; k <= 40; k++) chain = Files.createSymbolicLink(base.resolve("link" + k), chain);
        java.nio.file.FileSystem fs = base.getFileSystem();
        String fuse = " rw - fuse.x x rw,user_id=" + other + ",group_id=" + other;
        Folders his = new Folders(fs, null, uid, table("22 1 8:1 / / rw - ext4 /dev/sda1 rw",
                "60 22 0:60 / " + escaped(theirs) + fuse));
        for (String onHis : new String[] {base + "/./theirs/deep", mine + "/../theirs/deep",
                base + "/to-base/theirs/deep", base + "/to-mine/../theirs", base + "/to-base/to-base/./theirs"}) {
            IOException e = assertThrows(IOException.class, () -> realPath(his, fs.getPath(onHis)), onHis);
            assertTrue(e.getMessage().endsWith(" lies on a file system mounted at " + theirs + " by another user (uid "
                    + other + ")"), e.getMessage());
        }
        for (String real : new String[] {base + "/to-mine", base + "/./mine/.", base + "/link39",
                "/..", "/tmp/../..", base + "/mine/../.."}) {
            assertEquals(fs.getPath(real).toRealPath(), realPath(his, fs.getPath(real)), real);
        }
        IOException tooMany = assertThrows(IOException.class, () -> realPath(his, base.resolve("link40")));
        assertEquals(base.resolve("link40") + " has more than 40 links on its way", tooMany.getMessage());
        Folders onTheirRoot = new Folders(fs, null, uid, table("22 1 0:22 / / rw - fuse.x x rw,user_id=" + other));
        assertThrows(IOException.class, () -> realPath(onTheirRoot, fs.getPath("/")));
    }

    private static String escaped(Path p) {
        return p.toString().replace("\\", "\\134").replace(" ", "\\040").replace("\t", "\\011").replace("\n", "\\012");
    }

    /**
     * A name on another user's mount is never looked at: not its folders, not its links, not
     * the own name or a fresh one mounted over. Here the table says so of folders that are plain
     * ones, so that anything looked at would serve.
     */
    @Test
    void anotherUsersMountIsNotLookedAt(@TempDir Path tmp) throws IOException {
        long uid = Folders.uid();
        long other = uid + 1;
        Path base = tmp.toRealPath();
        Path mounted = folder(base, "mounted", "rwx------");
        Path inside = folder(mounted, "inside", "rwx------");
        Path link = Files.createSymbolicLink(base.resolve("link"), inside);
        Path parent = folder(base, "parent", "rwx------");
        String own = Folders.ownName(uid, null);
        String fuse = " rw - fuse.x x rw,user_id=" + other + ",group_id=" + other;
        String[] mounts = table("22 1 8:1 / / rw - ext4 /dev/sda1 rw",
                "60 22 0:60 / " + escaped(mounted) + fuse,
                "61 22 0:61 / " + escaped(parent.resolve(own)) + fuse,
                "62 22 0:62 / " + escaped(parent.resolve(own + "-1")) + fuse);
        java.nio.file.FileSystem fs = base.getFileSystem();
        Map<String, String> named = Collections.singletonMap("hostgauge.tmpdir", parent.toString());
        Folders his = new Folders(fs, named, uid, mounts);
        for (Path p : new Path[] {inside, link, link.resolve("deeper"), mounted}) {
            IOException e = assertThrows(IOException.class,
                    () -> his.checkedParent("hostgauge.tmpdir", p.toString(), false));
            assertTrue(e.getMessage().contains(" lies on a file system mounted at " + mounted + " by another user (uid "
                    + other + ")"), e.getMessage());
        }
        // The own name and the first fresh one are mounts of his: neither made nor looked into.
        Path dir = his.copyFolder(0, ".so");
        assertEquals(parent.resolve(own + "-2"), dir);
        assertFalse(Files.exists(parent.resolve(own)) || Files.exists(parent.resolve(own + "-1")));
        // Where the table is not about them, the same folders serve.
        assertEquals(inside, new Folders(fs, named, uid, null).checkedParent("hostgauge.tmpdir", link.toString(), false));
    }

    /** Sixteen names beside a taken own name; then one that nobody can guess, owner-only from birth. */
    @Test
    void freshNamesThenAnUnguessableOne(@TempDir Path tmp) throws IOException {
        long uid = Folders.uid();
        Path parent = tmp.toRealPath();
        String own = Folders.ownName(uid, null);
        Files.createFile(parent.resolve(own));  // taken: not a folder
        for (int k = 1; k < Folders.FRESH_NAMES; k++) Files.createFile(parent.resolve(own + "-" + k));
        java.nio.file.FileSystem fs = parent.getFileSystem();
        Folders folders = new Folders(fs, Collections.singletonMap("hostgauge.tmpdir", parent.toString()), uid, null);
        Path last = folders.copyFolder(0, ".so");
        assertEquals(parent.resolve(own + "-" + Folders.FRESH_NAMES), last, "the sixteenth serves");
        Path unguessable = folders.copyFolder(0, ".so");
        assertEquals(parent, unguessable.getParent());
        assertTrue(unguessable.getFileName().toString().matches(own + "-[0-9]{5,}"), unguessable.toString());
        assertEquals("rwx------", PosixFilePermissions.toString(Files.getPosixFilePermissions(unguessable)));
        assertTrue(Files.isRegularFile(parent.resolve(own)), "the taken names are left as they are");

        // What killed JVMs leave under random names goes at the next load that needs one, where it
        // is old and holds nothing but copies; a young one, one holding something else and a
        // file of such a name stay.
        long old = System.currentTimeMillis() - 11 * 60 * 1000;
        Path left = Files.createDirectory(parent.resolve(own + "-4417012345"));
        Files.setLastModifiedTime(Files.createFile(left.resolve("hostgauge-77.so")), FileTime.fromMillis(old));
        Path kept = Files.createDirectory(parent.resolve(own + "-5512012345"));
        Files.createFile(kept.resolve("notes"));
        Path file = Files.createFile(parent.resolve(own + "-6613012345"));
        for (Path p : new Path[] {left, kept, file}) Files.setLastModifiedTime(p, FileTime.fromMillis(old));
        Path next = folders.copyFolder(0, ".so");
        assertTrue(next.getFileName().toString().matches(own + "-[0-9]{5,}"), next.toString());
        assertFalse(Files.exists(left), "an old one holding an old copy");
        assertTrue(Files.isDirectory(unguessable) && Files.isDirectory(kept) && Files.isRegularFile(file));
    }
}
