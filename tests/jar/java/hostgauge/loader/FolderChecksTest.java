package hostgauge.loader;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFilePermissions;
import java.nio.file.attribute.UserPrincipal;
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
            String why = Folders.unsafe(copies, uid);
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
        String why = Folders.unsafe(copies, 0);
        assertTrue(why != null && why.startsWith(parent + " belongs to another user (uid "), String.valueOf(why));
        // Where only owners can be compared (Windows), the folder must be the account's.
        Map<String, String> root = Collections.singletonMap("user.name", "root");
        assertEquals(parent + " belongs to nobody", Folders.foreignOwner(parent, root));
        assertNull(Folders.foreignOwner(copies, root));
    }
}
