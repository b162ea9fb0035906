package hostgauge.loader;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.condition.DisabledIfSystemProperty;
import org.junit.jupiter.api.io.TempDir;

/** The sweep of copies that Windows would not let a JVM delete once loaded. */
@DisabledIfSystemProperty(named = "hostgauge.mode", matches = ".+")
class SweepTest {
    private static Path marked(Path copy) throws IOException {
        return Files.createFile(copy.resolveSibling(copy.getFileName() + NativeLoader.MARKER));
    }

    @Test
    void deletesMarkedCopiesNoLongerHeldAndNothingElse(@TempDir Path dir) throws IOException {
        Path released = Files.createFile(dir.resolve("hostgauge-1.dll"));
        Path releasedMarker = marked(released);
        Path orphanMarker = marked(dir.resolve("hostgauge-2.dll"));
        // A running JVM's DLL refuses deletion; a folder with something in it does the same.
        Path held = Files.createDirectory(dir.resolve("hostgauge-3.dll"));
        Files.createFile(held.resolve("inside"));
        Path heldMarker = marked(held);
        // Another JVM's copy between writing and loading: not marked, so never swept.
        Path unmarked = Files.createFile(dir.resolve("hostgauge-4.dll"));

        NativeLoader.sweep(dir);

        assertFalse(Files.exists(released));
        assertFalse(Files.exists(releasedMarker));
        assertFalse(Files.exists(orphanMarker));
        assertTrue(Files.exists(held));
        assertTrue(Files.exists(heldMarker), "stays marked for a later start");
        assertTrue(Files.exists(unmarked));
        assertEquals(3, JarTesting.filesIn(dir).size());  // held/inside, its marker, unmarked
    }

    @Test
    void aMissingFolderIsNoError(@TempDir Path dir) {
        NativeLoader.sweep(dir.resolve("absent"));
    }
}
