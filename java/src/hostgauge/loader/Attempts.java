package hostgauge.loader;

import java.io.IOException;
import java.nio.file.AccessDeniedException;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.FileSystemException;
import java.nio.file.NoSuchFileException;
import java.nio.file.NotDirectoryException;
import java.nio.file.Path;
import java.util.ArrayList;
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
    /** The class that loads: JDK 24 and later grant native access to its module. */
    private final Class<?> loading;
    private boolean nativeAccessHinted;

    Attempts(String osName, String osArch, String platform, Class<?> loading) {
        this.osName = osName;
        this.osArch = osArch;
        this.platform = platform;
        this.loading = loading;
    }

    void add(String attempt) {
        attempts.add(attempt);
    }

    void failed(String what, Throwable e) {
        failed(what, e, null);
    }

    /** An attempt on a file that the JVM's own reason names again, perhaps twice: said once. */
    void failed(String what, Throwable e, String file) {
        String text = describe(e);
        if (file != null) text = withoutFile(text, file);
        attempts.add(what + ": " + text);
        causes.add(e);
    }

    /** The JVM's reason without the file that it names ("F: F: reason"). */
    static String withoutFile(String reason, String file) {
        int at = reason.lastIndexOf(file + ": ");
        return at >= 0 ? reason.substring(at + file.length() + 2) : reason;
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
        attempts.add("System.loadLibrary(\"" + Platforms.LIBRARY + "\"): " + describe(e) + where);
        causes.add(e);
    }

    UnsatisfiedLinkError error() {
        StringBuilder message = new StringBuilder(Platforms.LIBRARY)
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
    private String describe(Throwable e) {
        String text = reason(e);
        if (e.getClass().getName().equals("java.lang.IllegalCallerException") && !nativeAccessHinted) {
            nativeAccessHinted = true;  // each route is refused alike: once is enough
            // JDK 24 and later with --illegal-native-access=deny
            text += " (this JVM lets only code granted native access load a library: start it with"
                    + " --enable-native-access=" + module(loading) + ")";
        }
        return text;
    }

    /** The name of the class's module for --enable-native-access: its own, or ALL-UNNAMED. */
    static String module(Class<?> c) {
        try {
            // Java 9 and later; the jar is compiled for 8.
            Object module = Class.class.getMethod("getModule").invoke(c);
            Object name = module.getClass().getMethod("getName").invoke(module);
            if (name != null) return (String) name;
        } catch (ReflectiveOperationException | RuntimeException noModules) {
            // Java 8
        }
        return "ALL-UNNAMED";
    }

    /**
     * A failure as a short sentence: the message, without the exception's class; a file system's
     * error names its file and what went wrong.
     */
    static String reason(Throwable e) {
        if (e instanceof FileSystemException) {
            FileSystemException f = (FileSystemException) e;
            String why = f.getReason();
            if (why == null) {
                why = e instanceof AccessDeniedException ? "permission denied"
                        : e instanceof NoSuchFileException ? "does not exist"
                        : e instanceof FileAlreadyExistsException ? "exists already"
                        : e instanceof NotDirectoryException ? "is not a folder" : "cannot be used";
            }
            return f.getFile() == null ? why : f.getFile() + ": " + why;
        }
        String message = e.getMessage();
        return message != null ? message : "failed unexpectedly (" + e.getClass().getSimpleName() + ")";
    }

    /** The option that sets a property, built from the name the code reads (a shaded copy renames it). */
    static String flag(String property) {
        return "-D" + property + "=<folder>";
    }

    /** The reasons so far with one more. */
    static StringBuilder refused(StringBuilder reasons, Throwable e) {
        if (reasons == null) return new StringBuilder(reason(e));
        return reasons.append("; ").append(reason(e));
    }

    /**
     * No parent folder could hold a copy: why each could not, and what to do. Where the root
     * folder itself belongs to someone else (a user namespace that does not map root, as build
     * sandboxes have), no folder can pass, so only the routes that need none can help.
     */
    static IOException noFolder(CharSequence reasons, long uid, long rootOwner) {
        String message = "no folder can hold a copy of the native: " + reasons;
        if (rootOwner != 0 && rootOwner != uid) {
            message += "; every folder lies under /, which belongs to uid " + rootOwner + " here (a user"
                    + " namespace that does not map root?), so none can be trusted with code: name the"
                    + " library with -D" + Platforms.LIBRARY_PROPERTY + "=<file>, or put it on"
                    + " java.library.path" + EXTRACT;
        } else {
            message += "; name a folder of your own that only you (or root) can write, and every folder"
                    + " above it, with " + flag(Platforms.TMPDIR_PROPERTY);
            if (reasons.toString().contains(NOT_STICKY)) {
                // A pod's emptyDir: world-writable, not sticky, and written by one uid only.
                message += "; or, where a folder that others could write is yours alone (a pod's emptyDir,"
                        + " whose containers all run as your uid), declare it so with "
                        + flag(Platforms.TMPDIR_PROPERTY) + " -D" + Platforms.TRUSTED_PROPERTY + "=true";
            }
            message += "; or, where none can be had (a container whose volumes others may write, or"
                    + " mounted noexec), name the library with -D" + Platforms.LIBRARY_PROPERTY + "=<file>" + EXTRACT;
        }
        return new IOException(message);
    }

    /** How a folder's reason says that others can write it and it is not sticky. */
    static final String NOT_STICKY = ") and is not sticky";

    /** Where the file for hostgauge.library comes from. */
    private static final String EXTRACT = " (java -jar hostgauge.jar --extract <folder> writes this"
            + " machine's native there, as an image is built)";

    /** A look at a name that did not end in time: told apart by its class where more may not. */
    static IOException unanswered(Path path, int millis) {
        return new java.io.InterruptedIOException(path + " did not answer within " + millis + " ms");
    }

    /** This process runs as the overflow uid: no folder can be trusted. */
    static IOException unmappedUid(long uid) {
        return new IOException("this process runs as the kernel's overflow uid " + uid + " (its uid is not"
                + " mapped in its user namespace, or is mapped onto that one), as which every owner that"
                + " the namespace does not map reads too, so no folder can be told to be this user's and"
                + " none can be trusted with code: name the library with -D" + Platforms.LIBRARY_PROPERTY
                + "=<file>, or put it on java.library.path" + EXTRACT);
    }

    static IOException cannotWrite(Path dir, IOException e) {
        String why = e instanceof FileSystemException && ((FileSystemException) e).getReason() != null
                ? ((FileSystemException) e).getReason() : reason(e);
        return new IOException("cannot write a copy into " + dir + ": " + why, e);
    }

    /**
     * The error of a copy that would not load, with the JDK's reason once and what to do where its
     * folder is on a file system mounted noexec.
     */
    static UnsatisfiedLinkError explained(UnsatisfiedLinkError e, Path copy, Path dir, boolean noexec) {
        String file = copy.toString();
        String message = "cannot load the copy " + file + ": " + withoutFile(String.valueOf(e.getMessage()), file);
        if (noexec) {
            message += " (the folder " + dir + " is on a file system mounted noexec, where no library can be"
                    + " mapped; name another folder with " + flag(Platforms.TMPDIR_PROPERTY) + ")";
        }
        UnsatisfiedLinkError error = new UnsatisfiedLinkError(message);
        error.initCause(e);
        return error;
    }
}
