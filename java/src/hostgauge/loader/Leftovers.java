package hostgauge.loader;

import java.io.IOException;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.attribute.FileTime;
import java.util.ArrayList;
import java.util.List;

/**
 * What earlier loads left in the loader's own folders: copies of JVMs killed between writing and
 * loading them, Windows DLLs that were still loaded when their JVM deleted them, and fresh folders
 * of killed JVMs. No pid and no mark decides what is stale, only age: a load takes milliseconds,
 * so a copy this old is no one's, whatever pid namespace its JVM ran in; Windows refuses to delete
 * a DLL that is still loaded. Only names of the loader's own pattern are touched, never through a
 * link. Loaded only when a folder holds something.
 */
final class Leftovers {
    private Leftovers() {}

    /** The start of the loader's folders and of the copies in them. */
    static final String PREFIX = "hostgauge-";

    /** A copy younger than this is left alone: its JVM may be between writing and loading it. */
    static final long AGE_MILLIS = 10 * 60 * 1000;

    /** Whether the name is one the loader gives a copy: hostgauge-DIGITS followed by the suffix. */
    static boolean isCopyName(String name, String suffix) {
        int end = name.length() - suffix.length();
        int start = PREFIX.length();
        if (!name.startsWith(PREFIX) || !name.endsWith(suffix)) return false;
        return isDigits(name, start, end);
    }

    private static boolean isDigits(String s, int from, int to) {
        if (to <= from || to - from > 19) return false;
        for (int i = from; i < to; i++) {
            if (s.charAt(i) < '0' || s.charAt(i) > '9') return false;
        }
        return true;
    }

    /**
     * Removes the old copies among the names listed in the loader's own folder. Best effort: an
     * entry that cannot be removed (a DLL still loaded) waits for a later start.
     */
    static void clean(Path dir, String[] names, String suffix, long now) {
        for (String name : names) {
            if (!isCopyName(name, suffix)) continue;
            try {
                Path copy = dir.resolve(name);
                if (Files.isRegularFile(copy, LinkOption.NOFOLLOW_LINKS) && stale(copy, now)) {
                    Files.delete(copy);
                }
            } catch (IOException | RuntimeException goneOrHeld) {
                // removed by another JVM meanwhile, or held: next time
            }
        }
    }

    /**
     * Removes a fresh folder of an earlier load, the user's own and old, where it holds nothing
     * but old copies; refused while anything is left in it.
     */
    static void removeIfOnlyCopies(Path dir, String suffix, long now) throws IOException {
        String[] inside = list(dir);
        for (String entry : inside) {
            if (!isCopyName(entry, suffix)) return;
        }
        clean(dir, inside, suffix, now);
        Files.delete(dir);
    }

    private static String[] list(Path dir) throws IOException {
        List<String> names = new ArrayList<>();
        try (DirectoryStream<Path> entries = Files.newDirectoryStream(dir)) {
            for (Path entry : entries) names.add(entry.getFileName().toString());
        }
        return names.toArray(new String[0]);
    }

    /**
     * Older than the ten minutes a load can take, or dated as far ahead (a clock set back since):
     * no load of now can be writing it.
     */
    static boolean stale(Path p, long now) throws IOException {
        return stale(Files.getLastModifiedTime(p, LinkOption.NOFOLLOW_LINKS), now);
    }

    static boolean stale(FileTime modified, long now) {
        long age = now - modified.toMillis();
        return age >= AGE_MILLIS || age <= -AGE_MILLIS;
    }
}
