package hostgauge.jvmtest;

import static org.junit.jupiter.api.Assertions.assertEquals;

import Vellaroska.GestoreNative;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;

/**
 * Run with a memory listing whose totals pass 2^31 mounted over /usr/bin/free. The counters are
 * the platform's long: whole on a 64-bit library, saturated on a 32-bit one.
 */
@Tag("wide_figures")
class WideFiguresTest {
    @Test
    void figuresPastTwoToTheThirtyFirstArriveWhole() {
        boolean wide = System.getProperty("sun.arch.data.model").equals("64");
        GestoreNative g = new GestoreNative();
        assertEquals(-1L, g.getMemNative());
        assertEquals(wide ? 2147483648L : Integer.MAX_VALUE, g.memTot);
        assertEquals(wide ? 99999999999L : Integer.MAX_VALUE, g.memUsed);
        assertEquals(-1L, g.memFree);
    }
}
