package hostgauge.loader;

import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.attribute.FileTime;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;

/**
 * Run on a JVM that cannot list the named folder: the 32-bit ARM JVM under qemu on ext4, where
 * the listing fails in the middle with EOVERFLOW.
 */
@Tag("clean_unlistable_folder")
class UnlistableFolderTest {
    @Test
    void cleaningAFolderThatCannotBeListedIsNoError() throws IOException {
        Path parent = Paths.get(System.getProperty("hostgauge.unlistable"));
        long uid = Folders.uid();
        String own = Folders.ownName(uid, null);
        // An old fresh folder, of a killed JVM, full of old copies.
        Path dir = parent.resolve(own + "-1");
        Files.createDirectories(dir);
        for (int i = 0; i < 20; i++) {
            Path copy = dir.resolve("hostgauge-" + i + ".so");
            if (!Files.exists(copy)) Files.createFile(copy);
        }
        Files.setLastModifiedTime(dir, FileTime.fromMillis(0));
        // The premise: this JVM really cannot list the folder.
        assertThrows(Exception.class, () -> {
            try (DirectoryStream<Path> entries = Files.newDirectoryStream(dir)) {
                for (Path ignored : entries) {
                }
            }
        });
        new Folders(parent.getFileSystem(), null, uid, Folders.mounts()).cleanFresh(parent, ".so",
                System.currentTimeMillis());
        assertTrue(Files.exists(dir.resolve("hostgauge-0.so")), "nothing is removed from what cannot be listed");
    }
}
