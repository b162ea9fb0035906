package hostgauge.loader;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.FileSystemException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

/**
 * The failed attempts of one load and the one error that names them, with what to do. Loaded
 * only when something fails.
 */
final class Attempts {
    private final List<String> attempts = new ArrayList<>();
    private final List<Throwable> causes = new ArrayList<>();
    private final String osName;
    private final String osArch;
    private final String platform;

    Attempts(String osName, String osArch, String platform) {
        this.osName = osName;
        this.osArch = osArch;
        this.platform = platform;
    }

    void add(String attempt) {
        attempts.add(attempt);
    }

    void failed(String what, Throwable e) {
        attempts.add(what + ": " + describe(e));
        causes.add(e);
    }

    void libraryPathFailed(Throwable e) {
        // Newer JDKs name the path in their message; Java 8 does not.
        String path = "";
        try {
            path = System.getProperty("java.library.path", "");
        } catch (RuntimeException unreadable) {
            // the message says what it says
        }
        String where = String.valueOf(e.getMessage()).contains(path) ? ""
                : " (java.library.path " + path + ")";
        attempts.add("System.loadLibrary(\"" + NativeLoader.LIBRARY + "\"): " + describe(e) + where);
        causes.add(e);
    }

    UnsatisfiedLinkError error() {
        StringBuilder message = new StringBuilder(NativeLoader.LIBRARY)
                .append(": no native library could be loaded for")
                .append(" os.name \"").append(osName).append("\", os.arch \"").append(osArch)
                .append("\" (").append(platform).append("). Attempts:");
        for (int i = 0; i < attempts.size(); i++) {
            message.append("\n  ").append(i + 1).append(". ").append(attempts.get(i));
        }
        UnsatisfiedLinkError error = new UnsatisfiedLinkError(message.toString());
        for (Throwable cause : causes) error.addSuppressed(cause);
        return error;
    }

    /** A throwable as one line of an attempt, with a hint where the JVM itself refused. */
    static String describe(Throwable e) {
        String text = e instanceof IOException || e instanceof UnsatisfiedLinkError
                ? String.valueOf(e.getMessage()) : e.toString();
        if (e.getClass().getName().equals("java.lang.IllegalCallerException")) {
            // JDK 24 and later with --illegal-native-access=deny
            text += " (this JVM lets only code granted native access load a library: start it with"
                    + " --enable-native-access=ALL-UNNAMED, or the module's name)";
        }
        return text;
    }

    /** The option that sets a property, built from the name the code reads (a shaded copy renames it). */
    static String flag(String property) {
        return "-D" + property + "=<folder>";
    }

    static IOException noFolder(IOException e) {
        return new IOException(e.getMessage() + "; name a folder of your own that only you (or root) can"
                + " write, and every folder above it, with " + flag(NativeLoader.TMPDIR_PROPERTY), e);
    }

    /** The failure with its reason and what to do about it. */
    static IOException withHint(String what, IOException e) {
        return new IOException(what + ": " + reason(e) + "; name a writable folder with "
                + flag(NativeLoader.TMPDIR_PROPERTY), e);
    }

    static String reason(IOException e) {
        if (e instanceof FileSystemException && ((FileSystemException) e).getReason() != null) {
            return ((FileSystemException) e).getReason();
        }
        return e.toString();
    }

    /** The error of a copy that would not load, with the JDK's reason once and what to do. */
    static UnsatisfiedLinkError explained(UnsatisfiedLinkError e, Path copy, Path dir) {
        // The JDK names the file, often twice ("F: F: reason").
        String reason = String.valueOf(e.getMessage());
        String file = copy.toString();
        int at = reason.lastIndexOf(file + ": ");
        if (at >= 0) reason = reason.substring(at + file.length() + 2);
        String message = "cannot load the copy " + file + ": " + reason;
        if (isNoexec(dir)) {
            message += " (the folder " + dir + " is on a file system mounted noexec, where no library can be"
                    + " mapped; name another folder with " + flag(NativeLoader.TMPDIR_PROPERTY) + ")";
        }
        UnsatisfiedLinkError error = new UnsatisfiedLinkError(message);
        error.initCause(e);
        return error;
    }

    /** Whether the folder lies on a file system mounted noexec (Linux, from mountinfo). */
    static boolean isNoexec(Path dir) {
        Path mountinfo = Paths.get("/proc/self/mountinfo");
        if (!Files.isReadable(mountinfo)) return false;
        try {
            String path = dir.toRealPath().toString();
            String best = null;
            boolean noexec = false;
            for (String line : Files.readAllLines(mountinfo, StandardCharsets.UTF_8)) {
                String[] f = line.split(" ");
                if (f.length < 6) continue;
                String point = f[4].replace("\\040", " ");
                boolean inside = path.equals(point)
                        || path.startsWith(point.endsWith("/") ? point : point + "/");
                // Later lines are mounted over earlier ones at the same point.
                if (inside && (best == null || point.length() >= best.length())) {
                    best = point;
                    noexec = Arrays.asList(f[5].split(",")).contains("noexec");
                }
            }
            return noexec;
        } catch (IOException e) {
            return false;
        }
    }
}
