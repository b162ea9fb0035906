package hostgauge.loader;

import java.io.IOException;
import java.io.OutputStream;
import java.nio.channels.Channels;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.UserPrincipal;
import java.util.ArrayList;
import java.util.EnumSet;
import java.util.List;

/**
 * The rarer folders of copies: one named by the property, the user's own private folders when
 * java.io.tmpdir cannot be used, a fresh folder when the user's is taken, and what Windows needs.
 * Loaded only when a load takes one of them.
 */
final class Folders {
    private Folders() {}

    /** The folder named by the property: used as it is, if it is a folder that passes the check. */
    static Path named(String property, String value, long uid) throws IOException {
        Path dir = Paths.get(value).toAbsolutePath();
        if (!Files.exists(dir)) {
            throw new IOException("the folder " + dir + " named by " + property + " does not exist");
        }
        if (!Files.isDirectory(dir)) {
            throw new IOException(dir + ", named by " + property + ", is not a folder");
        }
        Path real = dir.toRealPath();
        String why = uid >= 0 ? NativeLoader.unsafe(real, uid) : null;
        if (why != null) {
            throw new IOException("the folder " + dir + " named by " + property + " is not safe for code: "
                    + why);
        }
        return real;
    }

    /**
     * The user's runtime folder ($XDG_RUNTIME_DIR), then the cache folder in the home directory
     * ($XDG_CACHE_HOME, or ~/.cache, made if missing): the first that passes the check, with a
     * folder "hostgauge" of the user's own in it.
     */
    static Path fallback(long uid, String refusedTmp) throws IOException {
        List<String> refused = new ArrayList<>();
        refused.add(refusedTmp);
        List<Path> bases = new ArrayList<>();
        String runtime = System.getenv("XDG_RUNTIME_DIR");
        if (runtime != null && runtime.startsWith("/")) bases.add(Paths.get(runtime));
        String cache = System.getenv("XDG_CACHE_HOME");
        String home = System.getProperty("user.home", "");
        if (cache != null && cache.startsWith("/")) {
            bases.add(Paths.get(cache));
        } else if (home.startsWith("/")) {
            bases.add(Paths.get(home, ".cache"));
        }
        for (Path base : bases) {
            try {
                if (!Files.isDirectory(base)) {
                    if (base.getParent() == null || !Files.isDirectory(base.getParent())) {
                        refused.add(base + " does not exist");
                        continue;
                    }
                    Files.createDirectories(base, NativeLoader.ownerOnly(true));
                }
                Path real = base.toRealPath();
                String why = NativeLoader.unsafe(real, uid);
                if (why != null) {
                    refused.add(base + " is not safe for code: " + why);
                    continue;
                }
                Path dir = real.resolve(NativeLoader.LIBRARY);
                String taken = NativeLoader.ownFolder(dir, uid);
                if (taken == null) return dir;
                refused.add(taken);
            } catch (IOException e) {
                refused.add(base + ": " + Attempts.reason(e));
            }
        }
        if (bases.isEmpty()) refused.add("no runtime folder ($XDG_RUNTIME_DIR) and no home directory");
        throw new IOException("no folder is safe for a copy of the native: " + String.join("; ", refused));
    }

    /** A fresh private folder beside a user's folder that is taken, for this load alone. */
    static Path fresh(Path base, String name, String taken) throws IOException {
        for (int k = 0; ; k++) {
            Path fresh = base.resolve(name + "-" + NativeLoader.pid() + "-" + (System.nanoTime() & 0xffffff));
            try {
                return Files.createDirectory(fresh, NativeLoader.ownerOnly(true));
            } catch (IOException e) {
                if (e instanceof FileAlreadyExistsException && k < 100) continue;
                throw new IOException(taken + "; cannot make a folder beside it: " + Attempts.reason(e), e);
            }
        }
    }

    /**
     * A copy in a folder that others can enter: owner-only from the start, whatever the umask;
     * null when the name is taken.
     */
    static OutputStream createOwnerOnly(Path copy) throws IOException {
        try {
            return Channels.newOutputStream(Files.newByteChannel(copy,
                    EnumSet.of(StandardOpenOption.CREATE_NEW, StandardOpenOption.WRITE),
                    NativeLoader.ownerOnly(false)));
        } catch (FileAlreadyExistsException e) {
            return null;
        }
    }

    /**
     * Where files have an owner but no POSIX mode (Windows): why the folder is not fit for the
     * copy just made in it, or null. It must belong to whoever owns the copy (this user, or the
     * administrators for an elevated process), or to the system.
     */
    static String foreignOwner(Path dir, Path copy) {
        try {
            UserPrincipal folder = Files.getOwner(dir);
            if (folder.equals(Files.getOwner(copy))) return null;
            String name = folder.getName();
            if (name.equals("NT AUTHORITY\\SYSTEM") || name.equals("BUILTIN\\Administrators")) return null;
            return "the folder " + dir + " belongs to " + name;
        } catch (IOException | RuntimeException noOwners) {
            return null;  // a file system without owners: nothing to compare
        }
    }

    static String octal(int mode) {
        String s = Integer.toOctalString(mode & 07777);
        return "0000".substring(Math.min(4, s.length())) + s;
    }

    /**
     * The uid where /proc cannot tell it, from the JDK's own Unix module. Trusted only with a
     * user name: for a uid without a passwd entry that module reports uid 0. Without a uid the
     * folders cannot be checked, so no copy is made.
     */
    static long userId(Exception noProc) throws IOException {
        try {
            Class<?> unix = Class.forName("com.sun.security.auth.module.UnixSystem");
            Object system = unix.getConstructor().newInstance();
            if (unix.getMethod("getUsername").invoke(system) != null) {
                return ((Number) unix.getMethod("getUid").invoke(system)).longValue();
            }
        } catch (ReflectiveOperationException | RuntimeException | LinkageError notThere) {
            // said below
        }
        throw new IOException("cannot tell this process's uid, which the folders of copies are checked"
                + " against (/proc/self: " + noProc + ")");
    }

    /** ProcessHandle where the JDK has it (9 and later): this process's id, or -1. */
    static long processId() {
        try {
            Object current = processHandle().getMethod("current").invoke(null);
            return ((Number) processHandle().getMethod("pid").invoke(current)).longValue();
        } catch (ReflectiveOperationException | RuntimeException | LinkageError notThere) {
            return -1;
        }
    }

    /** Whether a process of that id runs, from ProcessHandle; true when it cannot be told. */
    static boolean processAlive(long pid) {
        try {
            Object found = processHandle().getMethod("of", long.class).invoke(null, pid);
            return (Boolean) found.getClass().getMethod("isPresent").invoke(found);
        } catch (ReflectiveOperationException | RuntimeException | LinkageError cannotTell) {
            return true;
        }
    }

    /** Looked up by name: the jar is compiled for Java 8, which has no ProcessHandle. */
    private static Class<?> processHandle() throws ClassNotFoundException {
        return Class.forName("java.lang.ProcessHandle");
    }
}
