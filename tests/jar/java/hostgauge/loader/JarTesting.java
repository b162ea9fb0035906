package hostgauge.loader;

import static org.junit.jupiter.api.Assertions.fail;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.stream.Collectors;
import java.util.stream.Stream;

/** What the jar tests share: the jar, the own folder's name, what is mapped, a load that fails. */
final class JarTesting {
    private JarTesting() {}

    /** The name of this user's own folder in each parent, as a load of this process gives it. */
    static String ownFolderName() throws IOException {
        return Folders.ownName(Folders.uid(), null);
    }

    static Path jar() {
        return Paths.get(System.getProperty("hostgauge.jar"));
    }

    /** The files this process has mapped whose line in /proc/self/maps holds the text. */
    static List<String> mapped(String text) throws IOException {
        List<String> hits = new ArrayList<>();
        for (String line : Files.readAllLines(Paths.get("/proc/self/maps"), StandardCharsets.UTF_8)) {
            int slash = line.indexOf('/');
            if (slash >= 0 && line.contains(text)) {
                String file = line.substring(slash);
                if (!hits.contains(file)) hits.add(file);
            }
        }
        return hits;
    }

    /** Loads the reference class, which must fail; returns the error's message. */
    static String loadError() {
        try {
            Class.forName("Vellaroska.GestoreNative");
        } catch (UnsatisfiedLinkError e) {
            return e.getMessage();
        } catch (ClassNotFoundException e) {
            fail(e);
        }
        return fail("the library loaded");
    }

    static List<Path> filesIn(Path dir) throws IOException {
        try (Stream<Path> s = Files.walk(dir)) {
            return s.filter(p -> !Files.isDirectory(p)).collect(Collectors.toList());
        }
    }
}
