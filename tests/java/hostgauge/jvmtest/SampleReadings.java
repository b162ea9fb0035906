package hostgauge.jvmtest;

import static org.junit.jupiter.api.Assertions.assertEquals;

import Vellaroska.GestoreNative;

/** The readings of the sample listings (tests/fixtures/ps-sample and free-sample). */
public final class SampleReadings {
    private SampleReadings() {}

    public static void check(GestoreNative g) {
        assertEquals(15.5f, g.getCpuNative());
        assertEquals(15.5f, g.cpu);
        assertEquals(180L, g.getMemNative());
        assertEquals(300L, g.memTot);
        assertEquals(120L, g.memUsed);
        assertEquals(180L, g.memFree);
    }
}
