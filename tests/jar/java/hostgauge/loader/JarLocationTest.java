package hostgauge.loader;

import static org.junit.jupiter.api.Assertions.assertEquals;

import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;

/** The jar's own file, from the file URL its classes come from. */
@Tag("loader")
class JarLocationTest {
    @Test
    void fileUrlPathsAreDecoded() {
        String[][] cases = {
            {"/opt/app/hostgauge.jar", "/opt/app/hostgauge.jar"},
            {"/opt/my%20app/hostgauge.jar", "/opt/my app/hostgauge.jar"},
            {"/home/j%C3%BCrgen/%E2%82%AC/x.jar", "/home/jürgen/€/x.jar"},
            {"/srv/bang!/x.jar", "/srv/bang!/x.jar"},
            {"/srv/bang%21/x.jar", "/srv/bang!/x.jar"},
            {"/srv/x.jar%21", "/srv/x.jar!"}, {"%41", "A"},
            {"/a%25b/x.jar", "/a%b/x.jar"},
            {"/cut%2", "/cut%2"}, {"/cut%", "/cut%"}, {"/not%zzhex", "/not%zzhex"},
        };
        for (String[] c : cases) assertEquals(c[1], Platforms.decode(c[0]), c[0]);
    }
}
