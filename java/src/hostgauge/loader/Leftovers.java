package hostgauge.loader;

import java.io.IOException;
import java.io.InterruptedIOException;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.attribute.FileTime;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;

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

    /**
     * Removes the user's old folders of random names (own-DIGITS), as cleanFresh does the fixed
     * ones. A killed JVM leaves them, and no name can find them: the parent is listed, but only
     * here, where every fixed name is taken (by other users, or by as many loads at once).
     */
    static void cleanRandom(Folders folders, Path parent, String suffix, long now) {
        ArrayList<String> names = new ArrayList<>();
        String prefix = folders.own + "-";
        try (DirectoryStream<Path> entries = Files.newDirectoryStream(parent)) {
            for (Path entry : entries) {
                String name = entry.getFileName().toString();
                if (name.length() > prefix.length() + 2 && name.startsWith(prefix)
                        && digits(name, prefix.length())) {
                    names.add(name);
                }
            }
        } catch (IOException | RuntimeException unlistable) {
            return;
        }
        cleanFolders(folders, parent, names.toArray(new String[0]), suffix, now);
    }

    private static boolean digits(String s, int from) {
        for (int i = from; i < s.length(); i++) {
            if (s.charAt(i) < '0' || s.charAt(i) > '9') return false;
        }
        return true;
    }

    /**
     * Removes those of the named folders in the parent that are real folders of this user's own,
     * on the parent's file system, older than a load can take, holding nothing but old copies.
     */
    static void cleanFolders(Folders folders, Path parent, String[] names, String suffix, long now) {
        Map<String, Object> above = null;
        try {
            if (!folders.windows) above = folders.look(parent, null);
        } catch (IOException | RuntimeException gone) {
            return;
        }
        for (String name : names) {
            try {
                Path dir = parent.resolve(name);
                // Another user's mount at the name is not looked at: it may never answer.
                if (Folders.foreignMount(folders.mounts, dir.toString(), folders.uid) != null) continue;
                if (!folders.windows) {
                    Map<String, Object> a = folders.look(dir, above, Folders.AGED);  // an absent name throws
                    if (!stale((FileTime) a.get("lastModifiedTime"), now)) continue;
                    if (!Folders.isDirectory(a)) continue;
                    if (((Number) a.get("uid")).longValue() != folders.uid
                            || Folders.device(a) != Folders.device(above)) {
                        continue;
                    }
                } else {
                    // Age first (an absent name throws): Windows looks the account up for the owner.
                    if (!stale(dir, now) || folders.foreignOwner(dir) != null) continue;
                }
                removeIfOnlyCopies(dir, suffix, now);
            } catch (IOException | RuntimeException goneOrHeld) {
                // absent, or next time; a name that did not answer: the others may not either
                if (goneOrHeld instanceof InterruptedIOException) return;
            }
        }
    }
}
