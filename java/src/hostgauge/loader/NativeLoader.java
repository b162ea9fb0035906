package hostgauge.loader;

import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.DirectoryStream;
import java.nio.file.FileSystemException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.attribute.FileAttribute;
import java.nio.file.attribute.PosixFileAttributeView;
import java.nio.file.attribute.PosixFilePermission;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.EnumSet;
import java.util.List;
import java.util.Set;

/**
 * Loads the hostgauge native library into the class loader that holds this class, once. In turn:
 * the file named by the system property {@code hostgauge.library} (that file alone); else the
 * native bundled in the jar for this JVM's platform, through a private copy; else
 * {@code System.loadLibrary("hostgauge")} from {@code java.library.path}. Prints nothing and
 * starts no thread.
 */
public final class NativeLoader {
    /** A native library file to load instead of any other. */
    public static final String LIBRARY_PROPERTY = "hostgauge.library";
    /** The folder for the copies of bundled natives, instead of one under java.io.tmpdir. */
    public static final String TMPDIR_PROPERTY = "hostgauge.tmpdir";

    private static final String TMPDIR_HINT = "-D" + TMPDIR_PROPERTY + "=<folder>";

    /** Marks a copy that could not be deleted once loaded (Windows holds loaded DLLs). */
    static final String MARKER = ".x";

    private static boolean loaded;

    private NativeLoader() {}

    /**
     * Loads the library unless this class loader has it already.
     *
     * @throws UnsatisfiedLinkError naming os.name, os.arch and every attempt with its failure
     */
    public static synchronized void load() {
        if (loaded) return;
        String osName = System.getProperty("os.name", "");
        String osArch = System.getProperty("os.arch", "");
        String platform = Platform.of(osName, osArch);
        List<String> attempts = new ArrayList<>();
        List<Throwable> causes = new ArrayList<>();

        String forced = System.getProperty(LIBRARY_PROPERTY);
        if (forced != null) {
            String path = new File(forced).getAbsolutePath();
            try {
                System.load(path);
                loaded = true;
                return;
            } catch (UnsatisfiedLinkError | SecurityException e) {
                attempts.add("the file named by " + LIBRARY_PROPERTY + ", " + path + ": "
                        + e.getMessage());
                causes.add(e);
                throw failure(osName, osArch, platform, attempts, causes);
            }
        }

        String resource = "hostgauge/loader/" + platform + "/" + Platform.libraryFile(platform);
        if (!Platform.BUNDLED.contains(platform)) {
            attempts.add("a bundled native: the jar has none for " + platform);
        } else {
            try {
                loadBundled(resource, platform.startsWith("windows-"));
                loaded = true;
                return;
            } catch (IOException | UnsatisfiedLinkError | RuntimeException e) {
                // Whatever went wrong with the copy, java.library.path is still worth a try.
                attempts.add("the bundled native " + resource + ": " + e.getMessage());
                causes.add(e);
            }
        }

        try {
            System.loadLibrary("hostgauge");
            loaded = true;
        } catch (UnsatisfiedLinkError | SecurityException e) {
            // Newer JDKs name the path in their message; Java 8 does not.
            String path = System.getProperty("java.library.path", "");
            String message = String.valueOf(e.getMessage());
            attempts.add("System.loadLibrary(\"hostgauge\"): " + message
                    + (message.contains(path) ? "" : " (java.library.path " + path + ")"));
            causes.add(e);
            throw failure(osName, osArch, platform, attempts, causes);
        }
    }

    private static UnsatisfiedLinkError failure(String osName, String osArch, String platform,
            List<String> attempts, List<Throwable> causes) {
        StringBuilder message = new StringBuilder("hostgauge: no native library could be loaded for")
                .append(" os.name \"").append(osName).append("\", os.arch \"").append(osArch)
                .append("\" (").append(platform).append("). Attempts:");
        for (int i = 0; i < attempts.size(); i++) {
            message.append("\n  ").append(i + 1).append(". ").append(attempts.get(i));
        }
        UnsatisfiedLinkError error = new UnsatisfiedLinkError(message.toString());
        for (Throwable cause : causes) error.addSuppressed(cause);
        return error;
    }

    /**
     * Loads a private copy of the bundled native, checked against the resource. Only Windows
     * leaves copies to sweep: elsewhere a loaded copy is deleted at once.
     */
    private static void loadBundled(String resource, boolean sweepFirst) throws IOException {
        byte[] bytes = readResource("/" + resource);
        if (bytes == null) throw new IOException("the jar has no " + resource);
        Path dir = copyFolder();
        if (sweepFirst) sweep(dir);
        String suffix = resource.substring(resource.lastIndexOf('.'));
        Path copy;
        try {
            // A unique name: JVMs and class loaders never share or overwrite a copy.
            copy = Files.createTempFile(dir, "hostgauge-", suffix, ownerOnly(dir, false));
        } catch (IOException e) {
            throw withHint("cannot write a copy into " + dir, e);
        }
        boolean inUse = false;
        try {
            try {
                Files.write(copy, bytes);
            } catch (IOException e) {
                throw withHint("cannot write a copy into " + dir, e);
            }
            if (!Arrays.equals(bytes, Files.readAllBytes(copy))) {
                throw new IOException("the copy " + copy + " differs from the resource");
            }
            try {
                System.load(copy.toString());  // the folder is absolute
            } catch (UnsatisfiedLinkError e) {
                if (isNoexec(dir)) {
                    UnsatisfiedLinkError hint = new UnsatisfiedLinkError(e.getMessage() + " (the folder "
                            + dir + " is on a file system mounted noexec, where no library can be"
                            + " mapped; name another folder with " + TMPDIR_HINT + ")");
                    hint.initCause(e);
                    throw hint;
                }
                throw e;
            }
            inUse = true;
        } finally {
            try {
                Files.delete(copy);
            } catch (IOException | RuntimeException e) {
                // A loaded DLL cannot be deleted: a later start sweeps it.
                if (inUse) markForSweep(copy);
            }
        }
    }

    private static byte[] readResource(String resourcePath) throws IOException {
        try (InputStream in = NativeLoader.class.getResourceAsStream(resourcePath)) {
            if (in == null) return null;
            ByteArrayOutputStream out = new ByteArrayOutputStream();
            byte[] buf = new byte[16384];
            for (int n; (n = in.read(buf)) > 0; ) out.write(buf, 0, n);
            return out.toByteArray();
        }
    }

    /**
     * The folder named by hostgauge.tmpdir, or a folder of this user's own under java.io.tmpdir.
     * The latter must be a real folder that belongs to this user and that nobody else can write
     * to: a copy is loaded as code.
     */
    static Path copyFolder() throws IOException {
        String named = System.getProperty(TMPDIR_PROPERTY);
        if (named != null) {
            Path dir = Paths.get(named).toAbsolutePath();
            if (!Files.isDirectory(dir)) {
                throw new IOException("the folder " + dir + " named by " + TMPDIR_PROPERTY
                        + " does not exist");
            }
            return dir;
        }
        String user = System.getProperty("user.name", "").replaceAll("[^A-Za-z0-9._-]", "_");
        Path dir = Paths.get(System.getProperty("java.io.tmpdir"), "hostgauge-" + user);
        dir = dir.toAbsolutePath();
        try {
            Files.createDirectories(dir, ownerOnly(dir.getParent(), true));
        } catch (IOException e) {
            throw withHint("cannot make the folder " + dir, e);
        }
        PosixFileAttributeView posix = Files.getFileAttributeView(dir, PosixFileAttributeView.class,
                LinkOption.NOFOLLOW_LINKS);
        if (posix != null) {
            if (!Files.isDirectory(dir, LinkOption.NOFOLLOW_LINKS)) {
                throw new IOException(dir + " is not a folder of its own (a link?); name one with "
                        + TMPDIR_HINT);
            }
            Path probe;
            try {
                probe = Files.createTempFile(dir, "owner-", ".tmp");
            } catch (IOException e) {
                throw withHint("cannot write into the folder " + dir, e);
            }
            try {
                if (!Files.getOwner(probe).equals(posix.getOwner())) {
                    throw new IOException("the folder " + dir + " belongs to another user; name one"
                            + " of your own with " + TMPDIR_HINT);
                }
            } finally {
                Files.delete(probe);
            }
            Set<PosixFilePermission> wanted = EnumSet.of(PosixFilePermission.OWNER_READ,
                    PosixFilePermission.OWNER_WRITE, PosixFilePermission.OWNER_EXECUTE);
            if (!posix.readAttributes().permissions().equals(wanted)) posix.setPermissions(wanted);
        }
        return dir;
    }

    private static FileAttribute<?>[] ownerOnly(Path near, boolean folder) {
        if (near == null || Files.getFileAttributeView(near, PosixFileAttributeView.class) == null) {
            return new FileAttribute<?>[0];
        }
        String permissions = folder ? "rwx------" : "rw-------";
        return new FileAttribute<?>[] {
            PosixFilePermissions.asFileAttribute(PosixFilePermissions.fromString(permissions))
        };
    }

    private static void markForSweep(Path copy) {
        try {
            Files.createFile(copy.resolveSibling(copy.getFileName() + MARKER));
        } catch (IOException | RuntimeException ignored) {
            // Nothing more can be done; the copy stays until someone removes it.
        }
    }

    /**
     * Deletes every marked copy that is no longer loaded, with its marker. A copy that a running
     * JVM still holds refuses deletion and stays marked for a later start. Best effort: a folder
     * that cannot be listed (an I/O error in the middle of a listing arrives unchecked) or an
     * entry that cannot be removed only leaves something for a later start.
     */
    static void sweep(Path dir) {
        try (DirectoryStream<Path> markers = Files.newDirectoryStream(dir, "*" + MARKER)) {
            for (Path marker : markers) {
                String name = marker.getFileName().toString();
                Path copy = marker.resolveSibling(name.substring(0, name.length() - MARKER.length()));
                try {
                    Files.deleteIfExists(copy);
                    Files.deleteIfExists(marker);
                } catch (IOException | RuntimeException stillHeld) {
                    // held by a running JVM: try again next time
                }
            }
        } catch (IOException | RuntimeException unreadable) {
            // nothing more to sweep this time
        }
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

    /** The failure with its reason and what to do about it. */
    private static IOException withHint(String what, IOException e) {
        String reason = e.toString();
        if (e instanceof FileSystemException && ((FileSystemException) e).getReason() != null) {
            reason = ((FileSystemException) e).getReason();
        }
        return new IOException(what + ": " + reason + "; name a writable folder with " + TMPDIR_HINT, e);
    }
}
