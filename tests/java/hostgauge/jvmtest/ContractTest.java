package hostgauge.jvmtest;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import Vellaroska.GestoreNative;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.Callable;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;

/** The reference class against the real ps and free. */
@Tag("contract")
class ContractTest {
    static class Subclass extends GestoreNative {}

    private static void assertMemory(GestoreNative g, long returned, long expectedTotal) {
        assertEquals(expectedTotal, g.memTot, "memTot is the first figure of free -t");
        assertEquals(g.memFree, returned, "the stored free figure is the one returned");
        assertTrue(g.memUsed >= 0 && g.memFree > 0, "used " + g.memUsed + ", free " + g.memFree);
        assertTrue(g.memUsed + g.memFree <= g.memTot, "used + free within total");
    }

    @Test
    void processorReadingIsStoredAndReturnedBitForBit() {
        GestoreNative g = new GestoreNative();
        for (int i = 0; i < 5; i++) {
            g.cpu = Float.NaN;
            float returned = g.getCpuNative();
            assertEquals(Float.floatToRawIntBits(returned), Float.floatToRawIntBits(g.cpu));
            assertTrue(returned >= 0.0f, "load " + returned);
        }
    }

    @Test
    void memoryReadingMatchesFree() throws Exception {
        long total = FreeTotals.read()[0];
        GestoreNative g = new GestoreNative();
        g.memTot = -5;
        g.memUsed = -6;
        g.memFree = -7;
        assertMemory(g, g.getMemNative(), total);
        g.memTot = 1;
        g.memUsed = 2;
        g.memFree = 3;
        assertMemory(g, g.getMemNative(), total);
    }

    @Test
    void subclassIsServedAlike() throws Exception {
        long total = FreeTotals.read()[0];
        Subclass s = new Subclass();
        assertMemory(s, s.getMemNative(), total);
        float cpu = s.getCpuNative();
        assertEquals(Float.floatToRawIntBits(cpu), Float.floatToRawIntBits(s.cpu));
    }

    @Test
    void eightThreadsAtOnce() throws Exception {
        final long total = FreeTotals.read()[0];
        final GestoreNative shared = new GestoreNative();
        ExecutorService pool = Executors.newFixedThreadPool(8);
        try {
            List<Future<Void>> results = new ArrayList<>();
            for (int t = 0; t < 8; t++) {
                results.add(pool.submit((Callable<Void>) () -> {
                    GestoreNative own = new GestoreNative();
                    for (int i = 0; i < 20; i++) {
                        float cpu = own.getCpuNative();
                        assertEquals(Float.floatToRawIntBits(cpu), Float.floatToRawIntBits(own.cpu));
                        assertTrue(cpu >= 0.0f);
                        assertMemory(own, own.getMemNative(), total);
                        assertTrue(shared.getMemNative() > 0);
                        assertTrue(shared.getCpuNative() >= 0.0f);
                    }
                    return null;
                }));
            }
            for (Future<Void> f : results) f.get();
        } finally {
            pool.shutdownNow();
        }
        assertEquals(total, shared.memTot);
    }
}
