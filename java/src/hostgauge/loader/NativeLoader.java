package hostgauge.loader;

import java.io.File;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.OutputStream;
import java.lang.invoke.MethodHandle;
import java.lang.invoke.MethodHandles;
import java.lang.invoke.MethodType;
import java.nio.file.FileSystems;
import java.nio.file.Path;
import java.security.AccessController;
import java.security.PrivilegedAction;
import java.util.Map;
import java.util.WeakHashMap;

/**
 * Loads the hostgauge native library once for each class loader of a contract class. In turn:
 * the file named by the system property {@code hostgauge.library} (that file alone); else the
 * native bundled in the jar for this JVM's platform, through a private copy; else
 * {@code System.loadLibrary("hostgauge")} from {@code java.library.path}. A class loader after
 * the first in a JVM gets a private copy of a named file, or of the file found on the library
 * path, since the JDK loads a file into one class loader only. Prints nothing. Starts no thread
 * but where it must look at a name that is there already in a folder that other users can write
 * (a named folder below {@code /tmp}, or a taken own name there): each such look runs on a daemon
 * thread of its own, which it waits for at most half a second, since another user may have
 * mounted a file system over the name that never answers.
 *
 * <p>A copy is written only into a folder that the loader made for this user, under a name never
 * used before, and deleted once loaded; docs/loader.md of the source tree says where and why.
 *
 * <p>What a load costs a fresh JVM is mostly the classes it reads and verifies, some 0.4 ms each
 * (measured on JDK 17): the common route reads this class, {@code Platforms} and {@code Folders};
 * {@code Leftovers} only when the folder holds something or is taken, {@code Attempts} only when
 * something fails.
 */
public final class NativeLoader {
    /** A native library file to load instead of any other. */
    public static final String LIBRARY_PROPERTY = Platforms.LIBRARY_PROPERTY;
    /** The folder in which the loader makes its own folder for copies, instead of java.io.tmpdir. */
    public static final String TMPDIR_PROPERTY = Platforms.TMPDIR_PROPERTY;

    /**
     * Writes the jar's native for this JVM's platform into {@code folder} under the name that
     * the platform's JVMs load ({@code libhostgauge.so}, {@code hostgauge.dll}), readable by
     * every user: for a JVM that then names it with {@code -Dhostgauge.library=<file>} or finds it
     * on {@code java.library.path}, where no folder of its system can hold a copy (a container
     * image taken out of the jar once, as it is built). A file of that name is replaced whole.
     *
     * @param folder an existing folder
     * @return the file written
     * @throws IOException where the jar has no native for this platform or the file cannot be
     *     written, saying which
     */
    public static File extract(File folder) throws IOException {
        String platform = Platforms.running(System.getProperty("os.name", ""), System.getProperty("os.arch", ""));
        if (!Platforms.BUNDLED.contains(platform)) {
            throw new IOException("this jar has no native for " + platform + " (os.name \""
                    + System.getProperty("os.name") + "\", os.arch \"" + System.getProperty("os.arch") + "\")");
        }
        if (!folder.isDirectory()) throw new IOException(folder + " is not a folder");
        byte[] bytes = Platforms.readResource(Platforms.bundledNative(platform));
        String name = Platforms.libraryFile(platform);
        // Written beside, then renamed over the name: a JVM never maps half a library.
        File target = new File(folder, name).getAbsoluteFile();
        File part = File.createTempFile("." + name + "-", ".part", folder);
        try {
            try (OutputStream out = new FileOutputStream(part)) {
                out.write(bytes);
            }
            part.setReadable(true, false);
            if (!part.renameTo(target)) throw new IOException("cannot rename " + part + " to " + target);
        } finally {
            part.delete();
        }
        return target;
    }

    /** The class loaders whose contract classes have the library (a native binds to one). */
    private static final Map<ClassLoader, Boolean> LOADED = new WeakHashMap<>();

    /**
     * Loads the library for the class loader that holds this class, unless it has it already:
     * for a contract class that comes with this class (the jar's own).
     *
     * @throws UnsatisfiedLinkError naming os.name, os.arch and every attempt with its failure
     */
    public static void load() {
        load(null);
    }

    /**
     * Loads the library for the class of {@code caller}: a contract class of an application's
     * own, in a class loader below this class's, passes {@code MethodHandles.lookup()}, since a
     * native binds to the class loader of the class that loads it.
     *
     * @param caller the contract class's own lookup, or null for the jar's own contract class
     * @throws UnsatisfiedLinkError naming os.name, os.arch and every attempt with its failure
     */
    public static void load(MethodHandles.Lookup caller) {
        ClassLoader owner = caller == null ? NativeLoader.class.getClassLoader()
                : caller.lookupClass().getClassLoader();
        synchronized (NativeLoader.class) {
            if (LOADED.containsKey(owner)) return;
            final NativeLoader load = new NativeLoader(caller);
            // Under a security manager the application's code is checked too: the loader needs
            // only the permissions granted to this jar.
            UnsatisfiedLinkError failed = System.getSecurityManager() == null ? load.run()
                    : AccessController.doPrivileged(new PrivilegedAction<UnsatisfiedLinkError>() {
                        @Override
                        public UnsatisfiedLinkError run() {
                            return load.run();
                        }
                    });
            if (failed != null) throw failed;
            LOADED.put(owner, Boolean.TRUE);
        }
    }

    // One load.
    private final MethodHandles.Lookup caller;
    private String osName = "";
    private String osArch = "";
    private String platform = "";
    /** The failed attempts; null while none has failed. */
    private Attempts attempts;
    /** The copy's folder was made for this load alone and goes with the copy. */
    private boolean freshFolder;

    NativeLoader(MethodHandles.Lookup caller) {
        this.caller = caller;
    }

    private Attempts attempts() {
        if (attempts == null) {
            attempts = new Attempts(osName, osArch, platform,
                    caller == null ? NativeLoader.class : caller.lookupClass());
        }
        return attempts;
    }

    /**
     * The routes in turn; each failure, of whatever kind, is one attempt. Null once the library
     * is loaded, else the error that names every attempt.
     */
    UnsatisfiedLinkError run() {
        try {
            osName = System.getProperty("os.name", "");
            osArch = System.getProperty("os.arch", "");
            platform = Platforms.running(osName, osArch);
        } catch (RuntimeException e) {
            attempts().failed("reading os.name and os.arch", e);
        }
        String forced = null;
        try {
            forced = System.getProperty(LIBRARY_PROPERTY);
        } catch (RuntimeException e) {
            attempts().failed("reading " + LIBRARY_PROPERTY, e);
        }
        if (forced != null) {
            String path = new File(forced).getAbsolutePath();
            try {
                loadNamed(path);
                return null;
            } catch (Exception | LinkageError e) {
                attempts().failed("the file named by " + LIBRARY_PROPERTY + ", " + path, e, path);
            }
            return attempts.error();  // that file alone
        }

        if (Platforms.BUNDLED.isEmpty()) {
            // A distribution's jar, whose natives its packages install apart.
            attempts().add("a bundled native: this jar carries none, for any platform");
        } else if (!Platforms.BUNDLED.contains(platform)) {
            attempts().add("a bundled native: the jar has none for " + platform);
        } else {
            String resource = Platforms.bundledNative(platform);
            try {
                loadCopy(Platforms.readResource(resource));
                return null;
            } catch (Exception | LinkageError e) {
                // Whatever went wrong with the copy, java.library.path is still worth a try.
                attempts().failed("the bundled native " + resource, e);
            }
        }

        try {
            loadFromLibraryPath();
            return null;
        } catch (Exception | LinkageError e) {
            attempts().libraryPathFailed(e);
        }
        return attempts.error();
    }

    /**
     * Loads a file (System.load), or a library by name (System.loadLibrary), as the contract
     * class, so that its class loader gets it.
     */
    private void systemLoad(boolean file, String argument) {
        if (caller == null) {
            if (file) {
                System.load(argument);
            } else {
                System.loadLibrary(argument);
            }
            return;
        }
        // A method handle of a caller-sensitive method acts as the lookup's class.
        try {
            MethodHandle handle = caller.findStatic(System.class, file ? "load" : "loadLibrary",
                    MethodType.methodType(void.class, String.class));
            handle.invokeExact(argument);
        } catch (RuntimeException | Error e) {
            throw e;
        } catch (Throwable e) {
            throw (UnsatisfiedLinkError) new UnsatisfiedLinkError("cannot load as "
                    + caller.lookupClass().getName() + ": " + e.getMessage()).initCause(e);
        }
    }

    /**
     * The named file itself; a class loader after the first in this JVM gets a copy of it,
     * since a file is loaded into one class loader only.
     */
    private void loadNamed(String path) throws IOException {
        try {
            systemLoad(true, path);
        } catch (UnsatisfiedLinkError e) {
            if (!loadedElsewhere(e)) throw e;
            loadCopy(Platforms.readFile(new File(path)));
        }
    }

    /**
     * System.loadLibrary; a class loader after the first in this JVM (a web application
     * redeployed with the system's native) gets a copy of the file that the JDK found, as for a
     * named file.
     */
    private void loadFromLibraryPath() throws IOException {
        try {
            systemLoad(false, Platforms.LIBRARY);
        } catch (UnsatisfiedLinkError e) {
            File found = loadedElsewhere(e) ? onLibraryPath() : null;
            if (found == null) throw e;
            loadCopy(Platforms.readFile(found));
        }
    }

    /** The JDK's refusal of a file that another class loader has. */
    private static boolean loadedElsewhere(UnsatisfiedLinkError e) {
        return String.valueOf(e.getMessage()).contains("already loaded in another classloader");
    }

    /** The library file where System.loadLibrary looks, in its order; null where there is none. */
    private static File onLibraryPath() {
        String name = System.mapLibraryName(Platforms.LIBRARY);
        for (String property : new String[] {"sun.boot.library.path", "java.library.path"}) {
            for (String dir : System.getProperty(property, "").split(File.pathSeparator)) {
                File f = new File(dir, name);
                if (!dir.isEmpty() && f.isFile()) return f.getAbsoluteFile();
            }
        }
        return null;
    }

    /**
     * Writes a private copy into the first parent folder that can hold one, loads it and deletes
     * it. Each parent's failure is its reason, a copy that the JVM would not load too; the next one
     * is tried. A copy that vanished before it was loaded (a cleaner with a clock far ahead, on a
     * shared folder) is written once more, and then that parent is given up. A JVM that lets
     * this code load no library at all refuses every folder alike: that ends the route.
     */
    private void loadCopy(byte[] bytes) throws IOException {
        String file = Platforms.libraryFile(platform);
        String suffix = file.substring(file.lastIndexOf('.'));
        Folders folders = Folders.ofThisProcess(FileSystems.getDefault());
        StringBuilder refused = null;
        boolean onlyUnloaded = true;  // every folder took the copy, and the JVM loaded it in none
        for (int i = 0; ; i++) {
            if (i == folders.parents.length) {
                if (onlyUnloaded) throw new UnsatisfiedLinkError(refused.toString());
                throw Attempts.noFolder(refused, folders.uid, Folders.rootOwner(folders.uid));
            }
            Path dir = null;
            freshFolder = false;
            try {
                dir = folders.copyFolder(i, suffix);
                freshFolder = folders.goesWithCopy(dir);
                for (int write = 0; ; write++) {
                    File copy = writeCopy(dir, bytes, suffix);
                    if (loadWritten(copy, dir, write > 0, folders.mounts)) return;
                }
            } catch (IOException | RuntimeException | UnsatisfiedLinkError e) {
                if (freshFolder && dir != null) dir.toFile().delete();
                // JDK 24 and later, denying native access: no folder would do.
                if (e.getClass().getName().equals("java.lang.IllegalCallerException")) throw (RuntimeException) e;
                onlyUnloaded &= e instanceof UnsatisfiedLinkError;
                refused = Attempts.refused(refused, e);
            }
        }
    }

    /**
     * Loads a copy just written and deletes it; false where it had vanished before the load
     * (true once it has vanished a second time: then an IOException says so).
     */
    private boolean loadWritten(File copy, Path dir, boolean again, String[] mounts) throws IOException {
        try {
            systemLoad(true, copy.getPath());  // the folder is absolute
            return true;
        } catch (UnsatisfiedLinkError e) {
            if (copy.exists()) {
                throw Attempts.explained(e, copy.toPath(), dir, Folders.isNoexec(mounts, dir.toString()));
            }
            if (again) throw new IOException("the copy " + copy + " vanished before it was loaded, twice");
            return false;
        } finally {
            // Linux keeps the mapping; Windows refuses while the DLL is loaded.
            if (copy.delete() && freshFolder) dir.toFile().delete();
        }
    }

    /**
     * Writes the copy under a name that no file in the folder has (the JDK knows a loaded file by
     * its path, in every class loader) and checks its length; removes the folder's old copies
     * first. The folder is the loader's own, which nobody else can enter: plain java.io, which
     * costs a fresh JVM least (a channel would load the JDK's NIO library).
     */
    private static File writeCopy(Path dir, byte[] bytes, String suffix) throws IOException {
        File folder = dir.toFile();
        String[] names = folder.list();
        if (names != null && names.length > 0) {
            Leftovers.clean(dir, names, suffix, System.currentTimeMillis());
        }
        File copy = null;
        try {
            for (int k = 0; copy == null; k++) {
                copy = newFile(folder, Leftovers.PREFIX + (System.nanoTime() & Long.MAX_VALUE) + suffix);
                if (copy == null && k == 100) throw new IOException("cannot find a free name in " + dir);
            }
        } catch (IOException e) {
            throw Attempts.cannotWrite(dir, e);
        }
        boolean written = false;
        try {
            // Made under the umask, which may have taken the owner's bits (0277, 0200): the copy is
            // the user's to write and, for the JVM, to read.
            if (!copy.canWrite()) copy.setWritable(true, true);
            try (OutputStream out = new FileOutputStream(copy)) {
                out.write(bytes);
            } catch (IOException e) {
                throw Attempts.cannotWrite(dir, e);
            }
            if (!copy.canRead()) copy.setReadable(true, true);
            // No one else can write into the folder: its length is check enough, against a short write.
            if (copy.length() != bytes.length) {
                throw new IOException("the copy " + copy + " has " + copy.length() + " bytes, not the "
                        + bytes.length + " written");
            }
            written = true;
            return copy;
        } finally {
            if (!written) copy.delete();
        }
    }

    /** A new empty file, or null where the name is taken by anything, a link too. */
    static File newFile(File folder, String name) throws IOException {
        File f = new File(folder, name);
        return f.createNewFile() ? f : null;
    }
}
