package hostgauge.jvmtest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import Vellaroska.GestoreNative;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.TreeMap;
import java.util.concurrent.Callable;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.concurrent.atomic.AtomicLong;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;

/**
 * Many Java threads calling at once, with fixture listings mounted over /bin/ps and /usr/bin/free:
 * every reading right, and no descriptor, child process or memory left behind by the calls.
 */
@Tag("soak")
class SoakTest {
    static final int THREADS = 8;
    static final int CALLS = Integer.getInteger("hostgauge.soak.rounds", 250);

    // Each open descriptor with what it refers to, so that a leak names itself.
    static TreeMap<String, String> descriptors() throws IOException {
        TreeMap<String, String> fds = new TreeMap<>();
        try (DirectoryStream<Path> dir = Files.newDirectoryStream(Paths.get("/proc/self/fd"))) {
            for (Path p : dir) {
                String target;
                try {
                    target = Files.readSymbolicLink(p).toString();
                } catch (IOException gone) {
                    continue;  // closed meanwhile: the listing's own, under an emulator
                }
                // The listing's own descriptor, whose number varies from one listing to the next.
                if (target.matches("/proc/(self|[0-9]+)/fd")) continue;
                fds.put(p.getFileName().toString(), target);
            }
        }
        return fds;
    }

    static String children() throws IOException {
        StringBuilder all = new StringBuilder();
        try (DirectoryStream<Path> dir = Files.newDirectoryStream(Paths.get("/proc/self/task"))) {
            for (Path task : dir) {
                Path c = task.resolve("children");
                try {
                    all.append(new String(Files.readAllBytes(c), StandardCharsets.US_ASCII));
                } catch (IOException gone) {
                    // the thread ended meanwhile
                }
            }
        }
        return all.toString().trim();
    }

    static long residentKib() throws IOException {
        for (String line : Files.readAllLines(Paths.get("/proc/self/status"))) {
            if (line.startsWith("VmRSS:")) return Long.parseLong(line.replaceAll("[^0-9]", ""));
        }
        return -1;
    }

    static long run(int calls) throws Exception {
        AtomicLong wrong = new AtomicLong();
        ExecutorService pool = Executors.newFixedThreadPool(THREADS);
        try {
            List<Future<Void>> done = new ArrayList<>();
            for (int t = 0; t < THREADS; t++) {
                done.add(pool.submit((Callable<Void>) () -> {
                    GestoreNative g = new GestoreNative();
                    for (int i = 0; i < calls; i++) {
                        if (g.getCpuNative() != 15.5f || g.cpu != 15.5f) wrong.incrementAndGet();
                        long free = g.getMemNative();
                        if (free != 180 || g.memTot != 300 || g.memUsed != 120 || g.memFree != 180) {
                            wrong.incrementAndGet();
                        }
                    }
                    return null;
                }));
            }
            for (Future<Void> f : done) f.get();
        } finally {
            pool.shutdown();
        }
        return wrong.get();
    }

    @Test
    void manyThreadsManyCallsLeaveNothingBehind() throws Exception {
        // Warm-up: compiled code, thread stacks, loaded classes, and the JDK's own one-time
        // descriptors (its NIO set-up opens a socket the first time a file is read).
        descriptors();
        children();
        residentKib();
        long wrong = run(20);
        TreeMap<String, String> fdsBefore = descriptors();
        String childrenBefore = children();
        long rssBefore = residentKib();
        wrong += run(CALLS);
        TreeMap<String, String> fdsAfter = descriptors();
        String childrenAfter = children();
        long rssDelta = residentKib() - rssBefore;
        System.out.printf("JVM soak: %d threads x %d rounds, %d native calls, %d wrong readings, "
                + "descriptors %+d, children before [%s] after [%s], resident memory %+d KiB%n",
                THREADS, CALLS, 2L * THREADS * (CALLS + 20), wrong, fdsAfter.size() - fdsBefore.size(),
                childrenBefore, childrenAfter, rssDelta);
        assertEquals(0, wrong);
        assertEquals(fdsBefore, fdsAfter);
        assertEquals("", childrenAfter);
        assertTrue(rssDelta < 16 * 1024, "resident memory grew by " + rssDelta + " KiB");
    }
}
