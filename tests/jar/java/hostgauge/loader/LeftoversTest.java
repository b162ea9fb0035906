package hostgauge.loader;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.FileTime;
import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.condition.DisabledIfSystemProperty;
import org.junit.jupiter.api.io.TempDir;

/**
 * What the loader removes from its folder before it writes a copy: its own leftovers, and nothing
 * that is not a copy of its own name pattern.
 */
@DisabledIfSystemProperty(named = "hostgauge.mode", matches = ".+")
class LeftoversTest {
    /** A pid that no process has: above the kernel's largest (2^22). */
    private static final long GONE = 4_999_999;
    private static final long NOW = System.currentTimeMillis();

    private static Path file(Path dir, String name, long ageMillis) throws IOException {
        Path p = Files.createFile(dir.resolve(name));
        Files.setLastModifiedTime(p, FileTime.fromMillis(NOW - ageMillis));
        return p;
    }

    @Test
    void marksAndCopiesOfJvmsThatAreGoneAreRemovedAndNothingElse(@TempDir Path dir) throws IOException {
        long self = NativeLoader.pid();
        // Windows: a loaded DLL is marked; once released, a later start removes copy and mark.
        Path released = file(dir, "hostgauge-" + self + "-0.dll", 0);
        Path releasedMark = file(dir, released.getFileName() + ".x", 0);
        Path orphanMark = file(dir, "hostgauge-" + self + "-1.dll.x", 0);
        // A running JVM's DLL refuses deletion; a folder with something in it does the same.
        Path held = Files.createDirectory(dir.resolve("hostgauge-" + self + "-2.dll"));
        Files.createFile(held.resolve("inside"));
        Path heldMark = file(dir, held.getFileName() + ".x", 0);
        // A JVM killed during a load: its copy goes once it is not recent.
        Path killed = file(dir, "hostgauge-" + GONE + "-0.dll", 60_000);
        Path killedRecently = file(dir, "hostgauge-" + GONE + "-1.dll", 0);
        // A live JVM's copy between writing and loading.
        Path live = file(dir, "hostgauge-" + self + "-3.dll", 60_000);
        // Not the loader's: a user's file with a mark beside it, names close to a copy's.
        List<Path> foreign = Arrays.asList(file(dir, "report.pdf", 60_000), file(dir, "report.pdf.x", 60_000),
                file(dir, "hostgauge-x-1.dll", 60_000), file(dir, "hostgauge-" + GONE + ".dll", 60_000),
                file(dir, "hostgauge-" + GONE + "-1.dll.bak", 60_000), file(dir, "hostgauge-" + GONE + "-2.so", 60_000));
        // A link named as a copy of a JVM that is gone, to a file of the user's: neither is removed.
        Path target = file(dir, "precious", 60_000);
        Path link = Files.createSymbolicLink(dir.resolve("hostgauge-" + GONE + "-9.dll"), target);
        Path linkMark = file(dir, link.getFileName() + ".x", 0);

        NativeLoader.clean(dir, ".dll", NOW);

        for (Path gone : new Path[] {released, releasedMark, orphanMark, killed}) {
            assertFalse(Files.exists(gone), gone + " removed");
        }
        for (Path kept : new Path[] {held, heldMark, killedRecently, live, target, link, linkMark}) {
            assertTrue(Files.exists(kept, java.nio.file.LinkOption.NOFOLLOW_LINKS), kept + " kept");
        }
        for (Path kept : foreign) assertTrue(Files.exists(kept), kept + " kept");
    }

    @Test
    void linuxCopiesOfKilledJvmsGo(@TempDir Path dir) throws IOException {
        Path killed = file(dir, "hostgauge-" + GONE + "-0.so", 60_000);
        Path dll = file(dir, "hostgauge-" + GONE + "-0.dll", 60_000);
        NativeLoader.clean(dir, ".so", NOW);
        assertFalse(Files.exists(killed));
        assertTrue(Files.exists(dll), "only copies of this platform's suffix");
    }

    @Test
    void namesOfCopies() {
        String[][] cases = {
            {"hostgauge-123-0.so", "123"}, {"hostgauge-1-77.so", "1"}, {"hostgauge-123-.so", "-1"},
            {"hostgauge--1.so", "-1"}, {"hostgauge-12a-1.so", "-1"}, {"hostgauge-123-0.so.x", "-1"},
            {"hostgauge-1234567890123456789-1.so", "-1"}, {"xhostgauge-1-1.so", "-1"}, {"hostgauge-1-1-1.so", "-1"},
        };
        for (String[] c : cases) assertEquals(Long.parseLong(c[1]), NativeLoader.pidOf(c[0], ".so"), c[0]);
    }

    @Test
    void aMissingFolderIsNoError(@TempDir Path dir) {
        NativeLoader.clean(dir.resolve("absent"), ".dll", NOW);
    }
}
