package hostgauge.jvmtest;

import static org.junit.jupiter.api.Assertions.assertEquals;

import Vellaroska.GestoreNative;
import java.io.FileInputStream;
import java.net.InetAddress;
import java.net.ServerSocket;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;

/**
 * Run with the tests' stand-in program mounted over /bin/ps and /usr/bin/free: it reports how
 * many descriptors above standard error it inherited, as ps by the reading 0.5 plus that count,
 * as free by the used figure. A JVM opens its files and sockets without close-on-exec.
 */
@Tag("inherited_descriptors")
class InheritedDescriptorsTest {
    @Test
    void listingProgramsInheritNoneOfTheJvmsDescriptors() throws Exception {
        try (ServerSocket listening = new ServerSocket(0, 1, InetAddress.getLoopbackAddress());
                FileInputStream file = new FileInputStream("/proc/self/exe")) {
            GestoreNative g = new GestoreNative();
            assertEquals(0.5f, g.getCpuNative(), "0.5 and the number of descriptors ps inherited");
            assertEquals(7L, g.getMemNative());
            assertEquals(7L, g.memTot);
            assertEquals(0L, g.memUsed, "the number of descriptors free inherited");
        }
    }
}
