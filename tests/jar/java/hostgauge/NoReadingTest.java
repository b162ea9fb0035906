package hostgauge;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.ByteArrayOutputStream;
import java.io.PrintStream;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;

/**
 * The command line where no reading can be taken (run where no process can be made): the figures
 * say so and the exit status tells a script. In this JVM, which can start no other.
 */
@Tag("cli_no_reading")
class NoReadingTest {
    @Test
    void aRunWithoutReadingsExitsWithItsStatus() throws Exception {
        PrintStream saved = System.out;
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        int status;
        try {
            System.setOut(new PrintStream(out, true, "UTF-8"));
            status = Readings.run(new String[0]);
        } finally {
            System.setOut(saved);
        }
        String text = out.toString("UTF-8");
        assertEquals(Readings.NO_READING, status, text);
        assertTrue(text.contains("    -1.0"), text);
    }
}
