package hostgauge.loader;

import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.FileInputStream;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.lang.invoke.MethodHandle;
import java.lang.invoke.MethodHandles;
import java.lang.invoke.MethodType;
import java.net.URL;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.attribute.FileAttribute;
import java.nio.file.attribute.PosixFilePermissions;
import java.security.AccessController;
import java.security.PrivilegedAction;
import java.security.ProtectionDomain;
import java.util.Arrays;
import java.util.Collections;
import java.util.HashSet;
import java.util.Locale;
import java.util.Map;
import java.util.Set;
import java.util.WeakHashMap;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;

/**
 * Loads the hostgauge native library once for each class loader of a contract class. In turn:
 * the file named by the system property {@code hostgauge.library} (that file alone); else the
 * native bundled in the jar for this JVM's platform, through a private copy; else
 * {@code System.loadLibrary("hostgauge")} from {@code java.library.path}. Prints nothing and
 * starts no thread.
 *
 * <p>A copy is loaded as code, so its folder and every folder above it must belong to root or to
 * this user and be writable by nobody else unless sticky: then no other user can rename, replace
 * or link anything on the way between the checks and the load. This class holds what every load
 * runs; the rarer routes and the messages of failures are in classes of their own, which a fresh
 * JVM then neither reads nor verifies.
 */
public final class NativeLoader {
    /** A native library file to load instead of any other. */
    public static final String LIBRARY_PROPERTY = "hostgauge.library";
    /** The folder for the copies of bundled natives, instead of one under java.io.tmpdir. */
    public static final String TMPDIR_PROPERTY = "hostgauge.tmpdir";

    /**
     * The library's name. Built at run time: a shaded copy relocates every string that starts
     * with its package's name, and this one must stay what the files are called.
     */
    static final String LIBRARY = "host".concat("gauge");

    /** The start of every copy's name: hostgauge-PID-N.so (or .dll). */
    static final String PREFIX = "hostgauge-";
    /** Marks a copy that could not be deleted once loaded (Windows holds loaded DLLs). */
    static final String MARKER = ".x";
    /** A copy whose JVM is gone is removed only once it is this old: the pid may be another namespace's. */
    static final long LEFTOVER_AGE_MILLIS = 10_000;

    private static final int GROUP_OR_OTHER_WRITE = 0022;
    private static final int STICKY = 01000;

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
            if (System.getSecurityManager() != null) {
                AccessController.doPrivileged(new PrivilegedAction<Void>() {
                    @Override
                    public Void run() {
                        load.run();
                        return null;
                    }
                });
            } else {
                load.run();
            }
            if (load.attempts != null) throw load.attempts.error();
            LOADED.put(owner, Boolean.TRUE);
        }
    }

    // One load.
    private final MethodHandles.Lookup caller;
    private String osName = "";
    private String osArch = "";
    private String platform = "";
    /** The failed attempts; null while none has failed. */
    Attempts attempts;
    /** The copy's folder: nobody else can enter it; made for this load alone. */
    boolean privateFolder;
    boolean freshFolder;

    NativeLoader(MethodHandles.Lookup caller) {
        this.caller = caller;
    }

    private Attempts attempts() {
        if (attempts == null) attempts = new Attempts(osName, osArch, platform);
        return attempts;
    }

    /** The routes in turn; each failure, of whatever kind, is one attempt. */
    void run() {
        try {
            osName = System.getProperty("os.name", "");
            osArch = System.getProperty("os.arch", "");
            platform = platform(osName, osArch);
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
            try {
                loadNamed(new File(forced).getAbsolutePath());
                attempts = null;
            } catch (Exception | LinkageError e) {
                attempts().failed("the file named by " + LIBRARY_PROPERTY + ", "
                        + new File(forced).getAbsolutePath(), e);
            }
            return;  // that file alone
        }

        if (!BUNDLED.contains(platform)) {
            attempts().add("a bundled native: the jar has none for " + platform);
        } else {
            String resource = "hostgauge/loader/" + platform + "/" + libraryFile(platform);
            try {
                loadCopy(readResource(resource), resource.substring(resource.lastIndexOf('.')));
                attempts = null;
                return;
            } catch (Exception | LinkageError e) {
                // Whatever went wrong with the copy, java.library.path is still worth a try.
                attempts().failed("the bundled native " + resource, e);
            }
        }

        try {
            systemLoad("loadLibrary", LIBRARY);
            attempts = null;
        } catch (Exception | LinkageError e) {
            attempts().libraryPathFailed(e);
        }
    }

    /** Loads a file, or a library by name, as the contract class, so that its class loader gets it. */
    private void systemLoad(String method, String argument) {
        if (caller == null) {
            if (method.equals("load")) {
                System.load(argument);
            } else {
                System.loadLibrary(argument);
            }
            return;
        }
        // A method handle of a caller-sensitive method acts as the lookup's class.
        try {
            MethodHandle handle = caller.findStatic(System.class, method,
                    MethodType.methodType(void.class, String.class));
            handle.invokeExact(argument);
        } catch (RuntimeException | Error e) {
            throw e;
        } catch (Throwable e) {
            throw (UnsatisfiedLinkError) new UnsatisfiedLinkError("cannot load as "
                    + caller.lookupClass().getName() + ": " + e).initCause(e);
        }
    }

    /**
     * The named file itself; a class loader after the first in this JVM gets a copy of it,
     * since a file is loaded into one class loader only.
     */
    private void loadNamed(String path) throws IOException {
        try {
            systemLoad("load", path);
        } catch (UnsatisfiedLinkError e) {
            if (!String.valueOf(e.getMessage()).contains("already loaded in another classloader")) throw e;
            String name = new File(path).getName();
            String suffix = name.contains(".") ? name.substring(name.lastIndexOf('.')) : "";
            loadCopy(readFile(new File(path)), suffix);
        }
    }

    /** Writes a private copy, checks it against the bytes and loads it. */
    private void loadCopy(byte[] bytes, String suffix) throws IOException {
        long uid = uid();
        String named = System.getProperty(TMPDIR_PROPERTY);
        Path dir;
        try {
            dir = named != null ? Folders.named(TMPDIR_PROPERTY, named, uid) : defaultFolder(uid);
        } catch (IOException e) {
            throw Attempts.noFolder(e);
        }
        // Linux deletes each copy once loaded; what is left is a JVM's that was killed during a
        // load, or on Windows a DLL that was still loaded.
        clean(dir, suffix, System.currentTimeMillis());
        long pid = pid();
        Path copy = null;
        OutputStream out = null;
        for (int k = 0; out == null; k++) {
            // The JDK knows a loaded file by its path, in every class loader: a name is never reused.
            long n = System.nanoTime() & Long.MAX_VALUE;
            copy = dir.resolve(PREFIX + (pid >= 0 ? pid : 0) + "-" + n + suffix);
            try {
                out = privateFolder ? createPrivate(copy.toFile()) : Folders.createOwnerOnly(copy);
            } catch (IOException e) {
                throw Attempts.withHint("cannot write a copy into " + dir, e);
            }
            // Taken: another class loader's copy in this JVM.
            if (out == null && k == 100) throw new IOException("cannot find a free name in " + dir);
        }
        boolean inUse = false;
        try {
            if (uid < 0) {
                // No mode to check (Windows): at least the folder must be this user's, as the copy is.
                String foreign = Folders.foreignOwner(dir, copy);
                if (foreign != null) {
                    out.close();
                    throw new IOException(foreign + "; name a folder of your own with "
                            + Attempts.flag(TMPDIR_PROPERTY));
                }
            }
            try {
                out.write(bytes);
            } catch (IOException e) {
                throw Attempts.withHint("cannot write a copy into " + dir, e);
            } finally {
                out.close();
            }
            if (!Arrays.equals(bytes, readFile(copy.toFile()))) {
                throw new IOException("the copy " + copy + " differs from what was written");
            }
            try {
                systemLoad("load", copy.toString());  // the folder is absolute
            } catch (UnsatisfiedLinkError e) {
                throw Attempts.explained(e, copy, dir);
            }
            inUse = true;
        } finally {
            if (copy.toFile().delete()) {
                if (freshFolder) dir.toFile().delete();
            } else if (inUse) {
                markForSweep(copy);  // a loaded DLL cannot be deleted: a later start removes it
            }
        }
    }

    /**
     * In a folder that nobody else can enter, plain java.io, which costs a fresh JVM least; null
     * when the name is taken.
     */
    private static OutputStream createPrivate(File file) throws IOException {
        return file.createNewFile() ? new FileOutputStream(file) : null;
    }

    // The platform of the running JVM, named like the folders of bundled natives: os.arch
    // describes the JVM, not the kernel, so a 32-bit JVM on a 64-bit system is "x86".

    /** The platforms whose native the jar carries, each in a folder of this name. */
    static final Set<String> BUNDLED = Collections.unmodifiableSet(new HashSet<>(Arrays.asList(
            "linux-x86", "linux-x86_64", "linux-aarch64", "linux-arm", "linux-ppc64le",
            "linux-s390x", "windows-x86", "windows-x86_64")));

    /** "linux", "windows", or the name itself folded to lower-case letters and digits. */
    static String os(String osName) {
        // Locale.ROOT: under a Turkish default locale "LINUX" would fold to "lınux".
        String name = osName.toLowerCase(Locale.ROOT);
        if (name.startsWith("linux")) return "linux";
        if (name.startsWith("windows")) return "windows";
        return name.replaceAll("[^a-z0-9]+", "");
    }

    static String arch(String osArch) {
        String arch = osArch.toLowerCase(Locale.ROOT).trim();
        switch (arch) {
            case "x86":
            case "i386":
            case "i486":
            case "i586":
            case "i686":
                return "x86";
            case "amd64":
            case "x86_64":
                return "x86_64";
            case "aarch64":
            case "arm64":
                return "aarch64";
            // 32-bit ARM: the bundled native is hard-float; a soft-float JVM reports "arm" too and
            // then fails to load it, which sends the loader on to java.library.path.
            case "arm":
            case "armhf":
            case "armv7l":
            case "armv7":
                return "arm";
            case "ppc64le":
            case "powerpc64le":
                return "ppc64le";
            default:
                return arch.replaceAll("[^a-z0-9_]+", "");
        }
    }

    /** For example "linux-x86_64"; it may name a platform that the jar has no native for. */
    static String platform(String osName, String osArch) {
        return os(osName) + "-" + arch(osArch);
    }

    /** The file name of the native library on that platform. */
    static String libraryFile(String platform) {
        return platform.startsWith("windows-") ? LIBRARY + ".dll" : "lib" + LIBRARY + ".so";
    }


    /**
     * The resource's bytes. From the jar file itself where this class comes from one: a jar URL
     * cannot name a jar in a folder whose name ends in "!".
     */
    static byte[] readResource(String resource) throws IOException {
        File jar = null;
        try {
            ProtectionDomain domain = NativeLoader.class.getProtectionDomain();
            URL location = domain.getCodeSource() == null ? null : domain.getCodeSource().getLocation();
            if (location != null && "file".equals(location.getProtocol())) {
                File file = new File(decode(location.getPath()));
                if (file.isFile()) jar = file;
            }
        } catch (Exception notAFile) {
            // read through the class loader below
        }
        if (jar != null) {
            try (ZipFile zip = new ZipFile(jar)) {
                ZipEntry entry = zip.getEntry(resource);
                if (entry == null) throw new IOException("the jar " + jar + " has no " + resource);
                try (InputStream in = zip.getInputStream(entry)) {
                    return readAll(in, (int) entry.getSize());
                }
            }
        }
        InputStream in = NativeLoader.class.getResourceAsStream("/" + resource);
        if (in == null) {
            throw new IOException("cannot read " + resource + " through the class loader of "
                    + NativeLoader.class.getName());
        }
        try {
            return readAll(in, -1);
        } finally {
            in.close();
        }
    }

    /**
     * A file URL's path with its %XX escapes decoded as UTF-8; plainer than a URI, whose parser a
     * fresh JVM would load for this alone.
     */
    static String decode(String path) {
        if (path.indexOf('%') < 0) return path;
        StringBuilder out = new StringBuilder(path.length());
        ByteArrayOutputStream run = new ByteArrayOutputStream();
        for (int i = 0; i < path.length(); i++) {
            int high = i + 2 < path.length() ? Character.digit(path.charAt(i + 1), 16) : -1;
            int low = high >= 0 ? Character.digit(path.charAt(i + 2), 16) : -1;
            if (path.charAt(i) == '%' && low >= 0) {
                run.write(high * 16 + low);  // a run of escapes is one UTF-8 sequence or more
                i += 2;
                continue;
            }
            if (run.size() > 0) {
                out.append(new String(run.toByteArray(), StandardCharsets.UTF_8));
                run.reset();
            }
            out.append(path.charAt(i));
        }
        return out.append(new String(run.toByteArray(), StandardCharsets.UTF_8)).toString();
    }

    static byte[] readFile(File file) throws IOException {
        try (InputStream in = new FileInputStream(file)) {
            return readAll(in, (int) file.length());
        }
    }

    private static byte[] readAll(InputStream in, int size) throws IOException {
        ByteArrayOutputStream out = new ByteArrayOutputStream(size > 0 ? size : 65536);
        byte[] buf = new byte[size > 0 ? size : 16384];
        for (int n; (n = in.read(buf)) > 0; ) out.write(buf, 0, n);
        return out.toByteArray();
    }

    /** This process's uid, or -1 where the platform has no owner and mode view (Windows). */
    static long uid() throws IOException {
        try {
            // /proc/self belongs to the process's effective uid, the owner of what it creates.
            return ((Number) Files.getAttribute(Paths.get("/proc/self"), "unix:uid")).longValue();
        } catch (IOException | RuntimeException e) {
            if (File.separatorChar != '/') return -1;
            return Folders.userId(e);  // no /proc
        }
    }

    /** This process's id, for the names of its copies; -1 when it cannot be told. */
    static long pid() {
        try {
            return Long.parseLong(Files.readSymbolicLink(Paths.get("/proc/self")).toString());
        } catch (IOException | RuntimeException e) {
            return Folders.processId();  // Windows, or no /proc
        }
    }

    /**
     * Why a real path (no link in it) is not safe to hold code for this uid, or null when it is:
     * every folder up to the root must belong to root or to the uid and be writable by nobody
     * else, unless sticky.
     */
    static String unsafe(Path real, long uid) throws IOException {
        for (Path p = real; p != null; p = p.getParent()) {
            Map<String, Object> a = Files.readAttributes(p, "unix:uid,mode", LinkOption.NOFOLLOW_LINKS);
            long owner = ((Number) a.get("uid")).longValue();
            int mode = (Integer) a.get("mode");
            if (owner != 0 && owner != uid) {
                return p + " belongs to another user (uid " + owner + ")";
            }
            if ((mode & GROUP_OR_OTHER_WRITE) != 0 && (mode & STICKY) == 0) {
                return p + " can be written by other users (mode " + Folders.octal(mode)
                        + ") and is not sticky";
            }
        }
        return null;
    }

    /**
     * The default folder: one of this user's own under java.io.tmpdir, named by the uid. Where
     * java.io.tmpdir fails the check, a private folder of the user's (Folders.fallback); where
     * the user's folder is taken (another user made it first, or it is a link), a fresh private
     * folder beside it.
     */
    Path defaultFolder(long uid) throws IOException {
        String tmp = System.getProperty("java.io.tmpdir", "");
        String name = PREFIX + (uid >= 0 ? Long.toString(uid)
                : System.getProperty("user.name", "").replaceAll("[^A-Za-z0-9._-]", "_"));
        String refused = null;
        Path base = null;
        try {
            base = Paths.get(tmp).toAbsolutePath();
        } catch (RuntimeException e) {
            // letters that the file name encoding cannot hold (LC_ALL=C)
            refused = "java.io.tmpdir " + tmp + " cannot be used: " + e.getMessage();
        }
        if (base != null && !Files.isDirectory(base)) {
            refused = "java.io.tmpdir " + base
                    + (Files.exists(base) ? " is not a folder" : " does not exist");
        } else if (base != null) {
            Path real = base.toRealPath();
            String why = uid >= 0 ? unsafe(real, uid) : null;
            if (why == null) {
                Path dir = real.resolve(name);
                String taken = ownFolder(dir, uid);
                privateFolder = uid >= 0;
                if (taken == null) return dir;
                freshFolder = true;
                return Folders.fresh(real, name, taken);
            }
            refused = "java.io.tmpdir " + base + " is not safe for code: " + why;
        }
        if (uid < 0) throw new IOException(refused);
        privateFolder = true;
        return Folders.fallback(uid, refused);
    }

    /**
     * Makes the folder owner-only if it is missing; null when it is then a real folder (not a
     * link) of this uid's own, else why not. One that others could enter is made owner-only.
     */
    static String ownFolder(Path dir, long uid) throws IOException {
        if (!Files.exists(dir, LinkOption.NOFOLLOW_LINKS)) {
            try {
                Files.createDirectory(dir, ownerOnly(true));
            } catch (IOException e) {
                // Made just now by another JVM, or by someone else: checked below.
                if (!Files.exists(dir, LinkOption.NOFOLLOW_LINKS)) throw e;
            }
        }
        if (uid < 0) return null;
        Map<String, Object> a = Files.readAttributes(dir, "unix:uid,mode,isDirectory",
                LinkOption.NOFOLLOW_LINKS);
        if (!(Boolean) a.get("isDirectory")) return dir + " is not a folder (a link?)";
        long owner = ((Number) a.get("uid")).longValue();
        if (owner != uid) return dir + " belongs to another user (uid " + owner + ")";
        if (((Integer) a.get("mode") & 0077) != 0) {
            Files.setPosixFilePermissions(dir, PosixFilePermissions.fromString("rwx------"));
        }
        return null;
    }

    static FileAttribute<?>[] ownerOnly(boolean folder) {
        if (File.separatorChar != '/') return new FileAttribute<?>[0];
        return new FileAttribute<?>[] {
            PosixFilePermissions.asFileAttribute(
                    PosixFilePermissions.fromString(folder ? "rwx------" : "rw-------"))
        };
    }

    /** The process id in a copy's name, hostgauge-PID-N.EXT; -1 when it is not such a name. */
    static long pidOf(String name, String suffix) {
        if (!name.startsWith(PREFIX) || !name.endsWith(suffix)) return -1;
        String middle = name.substring(PREFIX.length(), name.length() - suffix.length());
        int dash = middle.indexOf('-');
        if (dash <= 0 || dash > 18 || dash == middle.length() - 1) return -1;
        for (int i = 0; i < middle.length(); i++) {
            char c = middle.charAt(i);
            if ((c < '0' || c > '9') && i != dash) return -1;
        }
        return Long.parseLong(middle.substring(0, dash));  // at most 18 digits
    }

    /**
     * Removes the loader's own leftovers from the folder: copies of its own name pattern that are
     * regular files (never a link), either marked (a loaded DLL that could not be deleted then)
     * or left by a JVM that is gone (killed during a load) and not recent. Anything else stays.
     * Best effort: a folder that cannot be listed, or an entry that cannot be removed (a running
     * JVM still holds it), only leaves something for a later start.
     */
    static void clean(Path dir, String suffix, long now) {
        // java.io's listing: no stream classes to load on a fresh JVM; null when it fails.
        String[] names = dir.toFile().list();
        if (names == null) return;
        String marked = suffix + MARKER;
        for (String name : names) {
            // Names first: a named folder may hold many files that are not the loader's.
            try {
                if (name.endsWith(marked)) {
                    String copyName = name.substring(0, name.length() - MARKER.length());
                    if (pidOf(copyName, suffix) < 0) continue;
                    Path copy = dir.resolve(copyName);
                    if (!Files.exists(copy, LinkOption.NOFOLLOW_LINKS) || removeCopy(copy)) {
                        Files.deleteIfExists(dir.resolve(name));
                    }
                    continue;
                }
                long pid = pidOf(name, suffix);
                if (pid < 0 || alive(pid)) continue;
                Path entry = dir.resolve(name);
                long age = now - Files.getLastModifiedTime(entry, LinkOption.NOFOLLOW_LINKS).toMillis();
                if (age < LEFTOVER_AGE_MILLIS) continue;
                removeCopy(entry);
            } catch (IOException | RuntimeException stillHeld) {
                // held by a running JVM, or gone already: try again next time
            }
        }
    }

    /** Deletes a copy if it is a regular file (a link is left alone); whether it is gone. */
    private static boolean removeCopy(Path copy) throws IOException {
        if (!Files.isRegularFile(copy, LinkOption.NOFOLLOW_LINKS)) return false;
        return copy.toFile().delete() || !copy.toFile().exists();  // or removed by another JVM
    }

    /** Whether a process of that id runs; true when it cannot be told. */
    static boolean alive(long pid) {
        if (new File("/proc/self").isDirectory()) return new File("/proc/" + pid).exists();
        return Folders.processAlive(pid);
    }

    private static void markForSweep(Path copy) {
        try {
            new File(copy + MARKER).createNewFile();
        } catch (IOException | RuntimeException ignored) {
            // Nothing more can be done; the copy stays until someone removes it.
        }
    }
}
