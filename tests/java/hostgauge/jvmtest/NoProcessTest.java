package hostgauge.jvmtest;

import static org.junit.jupiter.api.Assertions.assertEquals;

import Vellaroska.GestoreNative;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;

/** Run in a JVM that can create no process (the nofork launcher). */
@Tag("no_process")
class NoProcessTest {
    @Test
    void failureValuesArriveAsTheyAre() {
        GestoreNative g = new GestoreNative();
        g.cpu = 5.0f;
        g.memTot = 5;
        g.memUsed = 6;
        g.memFree = 7;
        assertEquals(-1.0f, g.getCpuNative());
        assertEquals(-1.0f, g.cpu);
        long free = g.getMemNative();
        assertEquals(-1L, free, "sign-extended, not 4294967295");
        assertEquals(-1L, g.memFree);
        assertEquals(0L, g.memTot);
        assertEquals(0L, g.memUsed);
    }
}
