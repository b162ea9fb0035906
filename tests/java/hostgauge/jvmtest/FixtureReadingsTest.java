package hostgauge.jvmtest;

import static org.junit.jupiter.api.Assertions.assertEquals;

import Vellaroska.GestoreNative;
import java.util.Locale;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;

/**
 * Run with fixture listings mounted over /bin/ps and /usr/bin/free, once in the C locale and once
 * in a German one: the readings must be the same.
 */
@Tag("fixtures")
class FixtureReadingsTest {
    @Test
    void readingsDoNotDependOnTheLocale() {
        String language = System.getProperty("hostgauge.language");
        assertEquals(language, Locale.getDefault().getLanguage(), "the JVM runs in the intended locale");
        SampleReadings.check(new GestoreNative());
    }
}
