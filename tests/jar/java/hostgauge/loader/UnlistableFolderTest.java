package hostgauge.loader;

import static org.junit.jupiter.api.Assertions.assertThrows;

import java.io.IOException;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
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
        Path dir = Paths.get(System.getProperty("hostgauge.unlistable"));
        Files.createDirectories(dir);
        for (int i = 0; i < 20; i++) {
            Path fresh = dir.resolve("hostgauge-0-" + i);
            if (!Files.exists(fresh)) Files.createDirectory(fresh);
        }
        // The premise: this JVM really cannot list the folder.
        assertThrows(Exception.class, () -> {
            try (DirectoryStream<Path> entries = Files.newDirectoryStream(dir)) {
                for (Path ignored : entries) {
                }
            }
        });
        Leftovers.cleanFresh(dir, "hostgauge-0", 0, ".so", System.currentTimeMillis());
    }
}
