package hostgauge.jvmtest;

import static org.junit.jupiter.api.Assertions.assertEquals;

import Vellaroska.GestoreNative;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.Paths;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;

/**
 * Run with listing programs that never let their output end (a background child holds it) or
 * never end, mounted over /bin/ps and /usr/bin/free, and a short HOSTGAUGE_TIMEOUT: each call
 * returns the failure value, the lines read before count for nothing, and no child is left.
 */
@Tag("deadline")
class DeadlineTest {
    @Test
    void hungListingProgramsEndAtTheDeadline() throws IOException {
        GestoreNative g = new GestoreNative();
        for (int i = 0; i < 2; i++) {
            assertEquals(-1.0f, g.getCpuNative());
            assertEquals(-1.0f, g.cpu);
            assertEquals(-1L, g.getMemNative());
            assertEquals(0L, g.memTot, "the totals read before the deadline do not count");
            assertEquals(0L, g.memUsed);
            assertEquals(-1L, g.memFree);
        }
        assertEquals("", children(), "no child left");
    }

    private static String children() throws IOException {
        StringBuilder all = new StringBuilder();
        try (DirectoryStream<Path> tasks = Files.newDirectoryStream(Paths.get("/proc/self/task"))) {
            for (Path task : tasks) {
                try {
                    all.append(new String(Files.readAllBytes(task.resolve("children")), StandardCharsets.US_ASCII));
                } catch (NoSuchFileException endedMeanwhile) {
                    // a thread of the JVM's that has ended
                }
            }
        }
        return all.toString().trim();
    }
}
