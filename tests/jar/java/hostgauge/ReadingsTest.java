package hostgauge;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.condition.DisabledIfSystemProperty;
import org.junit.jupiter.api.io.TempDir;

/** What java -jar tells a user whose listing programs cannot give readings (Alpine's BusyBox). */
@DisabledIfSystemProperty(named = "hostgauge.mode", matches = ".+")
class ReadingsTest {
    @Test
    void namesAMissingOrForeignListingProgram(@TempDir Path dir) throws IOException {
        Path busybox = Files.write(dir.resolve("busybox"),
                "\u007fELF BusyBox v1.36.1 multi-call binary".getBytes(StandardCharsets.ISO_8859_1));
        Path ps = Files.createSymbolicLink(dir.resolve("ps"), busybox);
        assertEquals(ps + " is not the procps program (BusyBox's, for one, takes no -o pcpu)",
                Readings.toolNote(ps, "-o pcpu"));
        Path free = dir.resolve("free");
        assertEquals(free + " is missing", Readings.toolNote(free, "-t"));
        assertEquals(dir + " is missing", Readings.toolNote(dir, "-t"), "a folder is no program");
    }

    @Test
    void saysNothingOfProcps() {
        for (String tool : new String[] {"/bin/ps", "/usr/bin/free"}) {
            Path program = Paths.get(tool);
            assumeTrue(Files.isRegularFile(program), tool + " is not installed");
            assertNull(Readings.toolNote(program, "-t"), tool);
        }
    }
}
