package hostgauge.loader;

import java.io.File;
import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.Charset;
import java.nio.charset.StandardCharsets;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.FileSystem;
import java.nio.file.FileSystemException;
import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.LinkOption;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.attribute.FileAttribute;
import java.nio.file.attribute.PosixFilePermissions;
import java.nio.file.attribute.UserPrincipal;
import java.util.ArrayList;
import java.util.Map;

/**
 * Where copies go: only into a folder that the loader made for this user and that nobody else can
 * enter. The rules (which parents, which owners and mounts count, the fresh and random names,
 * Windows) are written once, in docs/loader.md of the source tree.
 *
 * <p>One is made for each load: the file system and the settings it reads (null: the system's own
 * properties and environment, so that the Windows half runs under test on any machine), the uid,
 * the mount table, the own folder's name and the parents to try, each named as its messages name
 * it.
 *
 * <p>An exception that only some loads meet is told apart with instanceof, never caught by its
 * own class: a catch clause makes a fresh JVM load the class at once, instanceof only when it
 * runs.
 */
final class Folders {
    /**
     * The names a fresh folder may take beside the own one, {@code <own>-1} to {@code -16}: a
     * handful tried in turn, so that what others pile into a shared parent costs a load nothing.
     */
    static final int FRESH_NAMES = 16;

    private static final int GROUP_OR_OTHER_WRITE = 0022;
    /** The strings of a mount in the table: point, options, mounter, device. */
    private static final int FIELDS = 4;
    /** What a look reads of a name. */
    private static final String ATTRIBUTES = "unix:uid,mode,dev";
    /** And its age, for the cleaning of old folders. */
    static final String AGED = ATTRIBUTES + ",lastModifiedTime";
    /** How long a look at a name that another user may have mounted over may take. */
    static final int LOOK_MILLIS = 500;
    private static final int STICKY = 01000;

    private final FileSystem fs;
    private final Map<String, String> given;
    /** This process's uid; -1 where files have an owner but no mode (Windows). */
    final long uid;
    /** Files have an owner but no mode, and the parents are Windows' own. */
    final boolean windows;
    /**
     * The mount table ({@link #mounts()}), read again where a look meets a device it does not
     * show; null where none was read: then mounts decide nothing.
     */
    String[] mounts;
    /** The name of the user's own folder in each parent ({@link #ownName}). */
    final String own;
    /** The folder named by the property, or null. */
    private final String named;
    /** The named folder is declared the user's alone (its mode is not held against it). */
    private final boolean trusted;
    /** The parents in turn, each as its messages name it: the named one alone, or the defaults. */
    final String[] parents;

    Folders(FileSystem fs, Map<String, String> given, long uid, String[] mounts) {
        this.fs = fs;
        this.given = given;
        this.uid = uid;
        this.mounts = mounts;
        windows = fs.getSeparator().equals("\\");
        own = ownName(uid, given);
        named = setting(given, Platforms.TMPDIR_PROPERTY);
        trusted = named != null && "true".equals(setting(given, Platforms.TRUSTED_PROPERTY));
        parents = named != null ? new String[] {Platforms.TMPDIR_PROPERTY}
                : windows ? new String[] {"java.io.tmpdir", "%LOCALAPPDATA%"}
                : new String[] {"java.io.tmpdir", "$XDG_RUNTIME_DIR", "the cache folder"};
    }

    /**
     * This load's folders, on the system's own file system and settings. No uid, no trust: a
     * process running as the overflow uid gets none.
     */
    static Folders ofThisProcess(FileSystem fs) throws IOException {
        long uid = uid();
        if (unmapped(uid)) throw Attempts.unmappedUid(uid);
        return new Folders(fs, null, uid, uid >= 0 ? numbered(mounts(), uid) : null);
    }

    /**
     * A setting the folders depend on: from the given ones (tests), else the system property
     * (names with a dot) or the environment variable.
     */
    static String setting(Map<String, String> given, String name) {
        if (given != null) return given.get(name);
        return name.indexOf('.') >= 0 ? System.getProperty(name) : System.getenv(name);
    }

    /**
     * The folder for a copy in the i-th parent: the user's own, named {@code own} ({@link
     * #ownName}), made owner-only if missing, or a fresh one of another name when that is taken.
     *
     * @throws IOException saying why this parent cannot serve
     */
    Path copyFolder(int i, String suffix) throws IOException {
        Path parent = parent(i);
        Path dir = parent.resolve(own);
        String taken = ownFolder(dir);
        if (taken == null) return dir;
        return fresh(parent, suffix, taken);
    }

    /** The i-th parent, real (no link in it) and checked. */
    Path parent(int i) throws IOException {
        String what = parents[i];
        String value;
        boolean make = false;  // the cache folder is made where the home directory has none
        switch (what) {
            case "java.io.tmpdir":
                value = setting(given, "java.io.tmpdir");
                break;
            case "%LOCALAPPDATA%":
                // The Windows place for a user's cache, which no other user can write.
                value = setting(given, "LOCALAPPDATA");
                if (value != null && !value.isEmpty() && !absolute(value)) {
                    throw new IOException(what + " " + value + " is not an absolute path");
                }
                break;
            case "$XDG_RUNTIME_DIR":
                value = setting(given, "XDG_RUNTIME_DIR");
                if (value != null && !value.isEmpty() && !value.startsWith("/")) {
                    throw new IOException(what + " " + value + " is not an absolute path");
                }
                break;
            case "the cache folder":
                value = setting(given, "XDG_CACHE_HOME");
                if (value == null || !value.startsWith("/")) {
                    String home = setting(given, "user.home");
                    value = home != null && home.startsWith("/") ? home + "/.cache" : null;
                    if (value == null) throw new IOException(what + ": there is no home directory");
                }
                make = true;
                break;
            default:
                value = named;
        }
        try {
            return checkedParent(what, value, make);
        } catch (IOException e) {
            // The file system's own errors name a file only: say which folder it was.
            if (e instanceof FileSystemException) throw new IOException(what + " " + Attempts.reason(e), e);
            throw e;
        }
    }

    private boolean absolute(String value) {
        try {
            return fs.getPath(value).isAbsolute();
        } catch (RuntimeException notAPath) {
            return true;  // checkedParent says why
        }
    }

    Path checkedParent(String what, String value, boolean make) throws IOException {
        if (value == null) throw new IOException(what + " is not set");
        if (value.isEmpty()) throw new IOException(what + " is empty");
        Path path;
        try {
            path = fs.getPath(value).toAbsolutePath();
        } catch (RuntimeException e) {
            // Letters that the file name encoding cannot hold (LC_ALL=C).
            String why = e instanceof InvalidPathException
                    ? ((InvalidPathException) e).getReason() : e.getMessage();
            throw new IOException(what + " " + value + " cannot be a path here: " + why);
        }
        if (windows) return windowsParent(what, path, make);
        // Where it leads, each name looked at only once the folder above it is known: another
        // user may mount something over any name he can write, at any moment, which may never
        // answer or may lie.
        ArrayList<Map<String, Object>> chain = new ArrayList<>();
        Path real = walked(what, path, chain);
        Map<String, Object> a = chain.get(chain.size() - 1);
        if (a == null || !isDirectory(a)) {
            Map<String, Object> above = chain.size() > 1 ? chain.get(chain.size() - 2) : null;
            if (!make || a != null || above == null || !isDirectory(above)) {
                throw new IOException(what + " " + path + (a == null ? " does not exist" : " is not a folder"));
            }
            try {
                // By the name given, which its errors name; where it led is walked again below.
                made(Files.createDirectory(path, ownerOnly()));
            } catch (IOException e) {
                if (!(e instanceof FileAlreadyExistsException)) throw e;  // else made meanwhile
            }
            real = walked(what, real, chain);
            a = chain.get(chain.size() - 1);
            if (a == null || !isDirectory(a)) throw new IOException(what + " " + path + " is not a folder");
        }
        String why = unsafe(real, chain, uid, trusted && what.equals(Platforms.TMPDIR_PROPERTY));
        if (why != null) throw new IOException(what + " " + path + " is not safe for code: " + why);
        // Before anything is written: no copy could be mapped there, and the next parent may serve.
        if (isNoexec(mounts, real.toString())) {
            throw new IOException(what + " " + path + " is on a file system mounted noexec, where no"
                    + " library can be mapped");
        }
        return real;
    }

    /** realPath, its reasons said as a parent's. */
    private Path walked(String what, Path path, ArrayList<Map<String, Object>> chain) throws IOException {
        try {
            return realPath(path, chain);
        } catch (IOException e) {
            if (e instanceof NoSuchFileException) throw new IOException(what + " " + path + " does not exist");
            if (e instanceof FileSystemException) throw e;
            throw new IOException(what + " " + path + " is not safe for code: " + e.getMessage(), e);
        }
    }

    /** Windows: no modes and no mounts to check; the JDK's realpath once it is a folder. */
    private Path windowsParent(String what, Path path, boolean make) throws IOException {
        if (!Files.isDirectory(path)) {
            boolean missing = !Files.exists(path, LinkOption.NOFOLLOW_LINKS);
            Path above = path.getParent();
            if (!make || !missing || above == null || !Files.isDirectory(above)) {
                throw new IOException(what + " " + path + (missing ? " does not exist" : " is not a folder"));
            }
            try {
                made(Files.createDirectory(path, ownerOnly()));
            } catch (IOException e) {
                if (!Files.isDirectory(path)) throw e;  // else made meanwhile
            }
        }
        return path.toRealPath();
    }

    /**
     * The path with its links resolved, each name looked at ({@link #look}) only once mountinfo
     * shows that it lies on no file system of another user's and the folder above it is known.
     * The chain gets what each folder of the result is, from the root down; null for a last name
     * that does not exist.
     *
     * @throws IOException naming the mount, or the file system's error
     */
    Path realPath(Path path, ArrayList<Map<String, Object>> chain) throws IOException {
        String why = foreignMount(mounts, "/", uid);
        if (why != null) throw new IOException(why);
        FileSystem pathFs = path.getFileSystem();
        Map<String, Object> root = look(pathFs.getPath("/"), null);
        chain.clear();
        chain.add(root);
        String real = "/";
        String rest = path.toString();
        for (int links = 0; !rest.isEmpty(); ) {
            int slash = rest.indexOf('/');
            String name = slash < 0 ? rest : rest.substring(0, slash);
            rest = slash < 0 ? "" : rest.substring(slash + 1);
            if (name.isEmpty() || name.equals(".")) continue;
            if (name.equals("..")) {
                int up = real.lastIndexOf('/');
                real = up <= 0 ? "/" : real.substring(0, up);
                if (chain.size() > 1) chain.remove(chain.size() - 1);
                continue;
            }
            String next = real.equals("/") ? "/" + name : real + "/" + name;
            why = foreignMount(mounts, next, uid);
            if (why != null) throw new IOException(why);
            Path p = pathFs.getPath(next);
            Map<String, Object> a;
            try {
                a = look(p, chain.get(chain.size() - 1));
            } catch (IOException e) {
                if (!(e instanceof NoSuchFileException) || !rest.isEmpty()) throw e;
                a = null;
            }
            if (a == null || !isLink(a)) {
                real = next;
                chain.add(a);
                continue;
            }
            if (++links > 40) throw new IOException(path + " has more than 40 links on its way");
            String target = Files.readSymbolicLink(p).toString();
            if (target.startsWith("/")) {
                real = "/";
                chain.clear();
                chain.add(root);
            }
            rest = rest.isEmpty() ? target : target + "/" + rest;
        }
        return pathFs.getPath(real);
    }

    /**
     * What a name is (owner, mode, device, kind, age), not following a link. Another user may
     * mount a file system over any name in a folder where he can make names, at any moment: such
     * a name (its folder, above, is known) is looked at on a thread of its own, given up after
     * {@link #LOOK_MILLIS}, and where it lies on a device other than its folder's, that device
     * must be a mount of root's or this user's, in the table as it is now.
     */
    Map<String, Object> look(Path p, Map<String, Object> above) throws IOException {
        return look(p, above, ATTRIBUTES);
    }

    Map<String, Object> look(Path p, Map<String, Object> above, String attributes) throws IOException {
        boolean shared = above != null && othersCanMakeNames(above);
        Map<String, Object> a = shared ? Look.at(p, attributes)
                : Files.readAttributes(p, attributes, LinkOption.NOFOLLOW_LINKS);
        if (shared && mounts != null && device(a) != device(above)) {
            String why = mountOf(p.toString(), device(a));
            if (why != null) throw new IOException(why);
        }
        return a;
    }

    private boolean othersCanMakeNames(Map<String, Object> folder) {
        long owner = ((Number) folder.get("uid")).longValue();
        return (owner != 0 && owner != uid) || ((Integer) folder.get("mode") & GROUP_OR_OTHER_WRITE) != 0;
    }

    private static int kind(Map<String, Object> a) {
        return (Integer) a.get("mode") & 0170000;
    }

    static boolean isDirectory(Map<String, Object> a) {
        return kind(a) == 0040000;
    }

    static boolean isLink(Map<String, Object> a) {
        return kind(a) == 0120000;
    }

    static long device(Map<String, Object> a) {
        return ((Number) a.get("dev")).longValue();
    }

    /**
     * Why a mount point whose device is dev is not to be trusted, or null where the table, read
     * again where it does not show the device, has it as root's or this user's.
     */
    private String mountOf(String path, long dev) {
        int m = lineOf(mounts, dev);
        if (m < 0) {
            String[] now = numbered(mounts(), uid);
            if (now != null) mounts = now;
            m = lineOf(mounts, dev);
        }
        if (m < 0) return path + " is a mount point that the mount table does not show (mounted and gone again)";
        return foreign(mounts[m + 2], uid) ? mountedBy(path, mounts, m) : null;
    }

    /** The line of the table whose device is dev (the last, as a path shows it), or -1. */
    private static int lineOf(String[] mounts, long dev) {
        String wanted = Long.toString(dev);
        int found = -1;
        for (int m = 0; m < mounts.length; m += FIELDS) {
            if (mounts[m + 3].equals(wanted)) found = m;
        }
        return found;
    }

    /**
     * A look at a name that another user may have mounted a file system over, which may never
     * answer: on a thread of its own, given up after {@link #LOOK_MILLIS}. The thread then waits
     * on as long as the mount does (a daemon thread: it holds no JVM's exit).
     */
    private static final class Look extends Thread {
        private final Path path;
        private final String attributes;
        private volatile Map<String, Object> read;
        private volatile Throwable failure;

        private Look(Path path, String attributes) {
            super("hostgauge look");
            setDaemon(true);
            try {
                setContextClassLoader(null);  // a thread that stays holds no application's classes
            } catch (RuntimeException kept) {
                // as inherited, where a security manager says so
            }
            this.path = path;
            this.attributes = attributes;
        }

        @Override
        public void run() {
            try {
                read = Files.readAttributes(path, attributes, LinkOption.NOFOLLOW_LINKS);
            } catch (Throwable e) {
                failure = e;
            }
        }

        static Map<String, Object> at(Path path, String attributes) throws IOException {
            Look look = new Look(path, attributes);
            look.start();
            long end = System.nanoTime() + LOOK_MILLIS * 1000000L;
            boolean interrupted = false;
            for (long left; look.isAlive() && (left = end - System.nanoTime()) > 0; ) {
                try {
                    look.join(left / 1000000L + 1);
                } catch (Exception interruptedOnly) {
                    // Kept for the caller: a load does not end on it. (Caught by a class that a
                    // fresh JVM has loaded already.)
                    interrupted = true;
                }
            }
            if (interrupted) Thread.currentThread().interrupt();
            if (look.isAlive()) throw Attempts.unanswered(path, LOOK_MILLIS);
            Throwable failure = look.failure;
            if (failure instanceof IOException) throw (IOException) failure;
            if (failure instanceof RuntimeException) throw (RuntimeException) failure;
            if (failure != null) throw (Error) failure;
            return look.read;
        }
    }

    /**
     * hostgauge-UID; where there are no uids (Windows), the account, DOMAIN\NAME, with every
     * character but ASCII letters, digits and '-' written as _XXXX (its UTF-16 code in hex), so
     * that no two accounts share a name.
     */
    static String ownName(long uid, Map<String, String> given) {
        if (uid >= 0) return Leftovers.PREFIX + uid;
        String account = account(given);
        StringBuilder name = new StringBuilder(Leftovers.PREFIX);
        for (int i = 0; i < account.length(); i++) {
            char c = account.charAt(i);
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-') {
                name.append(c);
            } else {
                name.append('_').append(Integer.toHexString(c | 0x10000).substring(1));
            }
        }
        return name.toString();
    }

    /** Windows: DOMAIN\NAME, as the account is looked up, or the user alone without a domain. */
    private static String account(Map<String, String> given) {
        String user = setting(given, "user.name");
        String domain = setting(given, "USERDOMAIN");
        if (user == null) user = "";
        return domain == null || domain.isEmpty() ? user : domain + "\\" + user;
    }

    /**
     * Why a real path (no link in it) is not safe to hold code for this uid, or null when it is:
     * every folder up to the root must belong to root or to the uid and be writable by nobody
     * else, unless sticky; where the path itself is declared the user's alone (trusted), its own
     * mode is not held against it. The chain has what each folder is, from the root down.
     */
    static String unsafe(Path real, ArrayList<Map<String, Object>> chain, long uid, boolean trusted) {
        Path p = real;
        for (int i = chain.size() - 1; i >= 0 && p != null; i--, p = p.getParent()) {
            Map<String, Object> a = chain.get(i);
            long owner = ((Number) a.get("uid")).longValue();
            int mode = (Integer) a.get("mode");
            if (owner != 0 && owner != uid) {
                return p + " belongs to another user (uid " + owner + ")";
            }
            if ((mode & GROUP_OR_OTHER_WRITE) != 0 && (mode & STICKY) == 0 && !(trusted && i == chain.size() - 1)) {
                return p + " can be written by other users (mode " + octal(mode) + Attempts.NOT_STICKY;
            }
        }
        return null;
    }

    /**
     * Makes the folder owner-only if it is missing; null when it is then a real folder (not a
     * link) of this uid's own, else why not. One that others could enter, or that its owner
     * cannot use (made under a umask such as 0277), is made exactly owner-only.
     */
    String ownFolder(Path dir) throws IOException {
        // Another user's mount over the name is not looked at: it may never answer.
        String mounted = foreignMount(mounts, dir.toString(), uid);
        if (mounted != null) return mounted;
        if (windows) {
            if (!Files.exists(dir, LinkOption.NOFOLLOW_LINKS)) {
                try {
                    Files.createDirectory(dir, ownerOnly());
                } catch (IOException e) {
                    if (!(e instanceof FileAlreadyExistsException) && !Files.exists(dir, LinkOption.NOFOLLOW_LINKS)) throw e;
                }
            }
            return foreignOwner(dir);
        }
        Map<String, Object> above = look(dir.getParent(), null);  // checked: nobody else can mount over it
        boolean made = false;
        if (othersCanMakeNames(above)) {
            // Only a folder that this load makes is used here (and goes with the copy): a name
            // that is there already may be another user's, with a file system mounted over it by
            // now that never answers.
            // java.io's mkdir (0777 less the umask), then made owner-only: the permission sets'
            // classes would cost every such start a millisecond or two. Where it fails, NIO's
            // says why (a name that is there is not looked at).
            if (!dir.toFile().mkdir()) {
                try {
                    Files.createDirectory(dir);
                } catch (IOException e) {
                    if (!(e instanceof FileAlreadyExistsException)) throw e;
                    return dir + " is there already, in a folder that others can write";
                }
            }
            made(dir);
            made = true;
        }
        Map<String, Object> a = null;
        try {
            a = look(dir, made ? null : above);  // one made here: nobody else can mount over it
        } catch (IOException e) {
            // Another user's file system over the name, which this user may not look into.
            if (!(e instanceof NoSuchFileException)) return dir + " cannot be examined (" + Attempts.reason(e) + ")";
        }
        if (a == null) {
            try {
                Files.createDirectory(dir, ownerOnly());
            } catch (IOException e) {
                // Made just now by another JVM, or by someone else: checked below.
                if (!(e instanceof FileAlreadyExistsException)) throw e;
            }
            try {
                a = look(dir, above);
            } catch (IOException e) {
                return dir + " cannot be examined (" + Attempts.reason(e) + ")";
            }
        }
        if (!isDirectory(a)) return dir + " is not a folder (a link?)";
        long owner = ((Number) a.get("uid")).longValue();
        if (owner != uid) return dir + " belongs to another user (uid " + owner + ")";
        // A folder the loader made lies on its parent's file system; one mounted over the name
        // (FUSE can report any owner) is someone else's, whatever it says.
        if (device(a) != device(above)) {
            return dir + " is a mount point, not a folder the loader made";
        }
        if (((Integer) a.get("mode") & 0777) != 0700) {
            // Ours, in a parent that nobody else can change: no link can have taken its place.
            made(dir);
        }
        return null;
    }

    /**
     * A fresh private folder beside the user's folder that is taken, for this load alone: the
     * first free one of the {@link #FRESH_NAMES} names, once the user's old ones among them,
     * which killed JVMs leave, are gone. Young ones may be other loads' own. Where all are
     * taken, one of a name nobody can guess, which nobody can take first, once the user's old
     * ones of such names are gone too.
     */
    Path fresh(Path parent, String suffix, String taken) throws IOException {
        long now = System.currentTimeMillis();
        // Where others can make names, their looks wait on threads: only once every name is taken.
        boolean shared = !windows && othersCanMakeNames(look(parent, null));
        if (!shared) cleanFresh(parent, suffix, now);
        try {
            Path dir = freeName(parent);
            if (dir == null && shared) {
                // The own name too, which only a load that made it uses here.
                String[] names = new String[FRESH_NAMES + 1];
                for (int k = 1; k <= FRESH_NAMES; k++) names[k - 1] = own + "-" + k;
                names[FRESH_NAMES] = own;
                Leftovers.cleanFolders(this, parent, names, suffix, now);
                dir = freeName(parent);
            }
            if (dir != null) return dir;
            Leftovers.cleanRandom(this, parent, suffix, now);
            // The JDK's secure temporary folder: a random name, made owner-only.
            return made(Files.createTempDirectory(parent, own + "-", ownerOnly()));
        } catch (IOException e) {
            throw new IOException(taken + "; cannot make a folder beside it: " + Attempts.reason(e), e);
        }
    }

    /** The first of the fresh names that this load can make, made owner-only; null where none. */
    private Path freeName(Path parent) throws IOException {
        for (int k = 1; k <= FRESH_NAMES; k++) {
            Path dir = parent.resolve(own + "-" + k);
            // Another user's mount at the name is taken, and not looked at.
            if (foreignMount(mounts, dir.toString(), uid) != null) continue;
            try {
                return made(Files.createDirectory(dir, ownerOnly()));
            } catch (IOException e) {
                if (!(e instanceof FileAlreadyExistsException)) throw e;
            }
        }
        return null;
    }

    /**
     * Removes the user's old fresh folders among the names a fresh folder may take (own-1 to
     * own-16): real folders of this user's own that hold nothing but old copies. The parent is
     * not listed: what others put in it costs nothing.
     */
    void cleanFresh(Path parent, String suffix, long now) {
        String[] names = new String[FRESH_NAMES];
        for (int k = 1; k <= FRESH_NAMES; k++) names[k - 1] = own + "-" + k;
        Leftovers.cleanFolders(this, parent, names, suffix, now);
    }

    /**
     * Whether the folder of a copy goes with it: a fresh one, and the own one where others can
     * make names beside it (only a folder that a load made itself is used there). Elsewhere the
     * own folder stays for the next start.
     */
    boolean goesWithCopy(Path dir) {
        if (!dir.getFileName().toString().equals(own)) return true;
        try {
            return !windows && othersCanMakeNames(look(dir.getParent(), null));
        } catch (IOException | RuntimeException gone) {
            return false;
        }
    }

    /**
     * A folder just made, set exactly owner-only: the umask may have taken its owner's bits. By
     * number: a permission set's EnumSet costs a fresh JVM reflection on first use.
     */
    Path made(Path dir) throws IOException {
        if (!windows) Files.setAttribute(dir, "unix:mode", 0700);
        return dir;
    }

    /**
     * The mount table (/proc/self/mountinfo), read once a load: three strings a mount, in the
     * table's order: its point, its options, and who mounted it ("" for a file system that only
     * root can mount, a FUSE mount's user_id, "?" for a FUSE mount that names none). Null where
     * it cannot be read: then mounts decide nothing. Read by hand: a fresh JVM has the streams
     * and the decoder loaded already.
     */
    static String[] mounts() {
        try {
            // The kernel escapes only space, tab, newline and backslash, and writes other bytes
            // of a name as they are: decoded as the JDK decodes the bytes of a path, so that a
            // mount point reads as the same name in a path does, whatever the default charset.
            return mounts(new String(Platforms.readFile(new File("/proc/self/mountinfo")), pathCharset()));
        } catch (IOException e) {
            return null;
        }
    }

    /** The charset the JDK turns path names into bytes with, loaded already. */
    static Charset pathCharset() {
        String name = System.getProperty("sun.jnu.encoding");
        try {
            if (name != null) return Charset.forName(name);
        } catch (RuntimeException unknown) {
            // the default, as the JDK then takes
        }
        return Charset.defaultCharset();
    }

    /**
     * The table as this process's user namespace can vouch for it. The kernel writes a FUSE
     * mount's user_id in the numbering of the namespace that mounted it, this one's or one above,
     * and the table does not say which: a mount that names this uid is this user's only where the
     * namespace maps the uid onto itself, so that both numberings mean the same user; elsewhere its
     * mounter reads "?UID", nobody's. Root's (0) is root's in either.
     */
    static String[] numbered(String[] mounts, long uid) {
        String mine = Long.toString(uid);
        if (mounts == null || uid == 0 || !anyBy(mounts, mine)) return mounts;
        String map;
        try {
            map = new String(Platforms.readFile(new File("/proc/self/uid_map")), StandardCharsets.ISO_8859_1);
        } catch (IOException e) {
            map = "";  // cannot be shown
        }
        return numbered(mounts, uid, map);
    }

    static String[] numbered(String[] mounts, long uid, String uidMap) {
        if (mapsOntoItself(uidMap, uid)) return mounts;
        String mine = Long.toString(uid);
        String[] table = mounts.clone();
        for (int m = 2; m < table.length; m += FIELDS) {
            if (table[m].equals(mine)) table[m] = "?" + mine;
        }
        return table;
    }

    private static boolean anyBy(String[] mounts, String by) {
        for (int m = 2; m < mounts.length; m += FIELDS) {
            if (mounts[m].equals(by)) return true;
        }
        return false;
    }

    /** Whether a uid_map's lines (inside, outside, count) take the uid to the same number above. */
    static boolean mapsOntoItself(String uidMap, long uid) {
        long[] f = new long[3];
        int n = 0;
        boolean digits = false;
        for (int i = 0; i <= uidMap.length(); i++) {
            char c = i < uidMap.length() ? uidMap.charAt(i) : '\n';
            if (c >= '0' && c <= '9' && n < 3) {
                f[n] = digits ? f[n] * 10 + (c - '0') : c - '0';
                digits = true;
                continue;
            }
            if (digits) n++;
            digits = false;
            if (c != '\n') continue;
            if (n == 3 && uid >= f[0] && uid - f[0] < f[2]) return f[0] == f[1];
            n = 0;
        }
        return false;
    }

    static String[] mounts(String info) {
        ArrayList<String> table = new ArrayList<>();
        // Most tables hold no FUSE mount: then no line's type needs reading.
        boolean fuse = info.indexOf(" - fuse") >= 0;
        for (int line = 0, end; line < info.length(); line = end + 1) {
            end = info.indexOf('\n', line);
            if (end < 0) end = info.length();
            // id, parent, device, root, point, options, optional fields..., "-", type, source,
            // super options: one space between fields.
            int point = line;
            int device = -1;
            for (int f = 0; f < 4 && point >= 0; f++) {
                point = info.indexOf(' ', point);
                if (point >= 0) point++;
                if (f == 1) device = point;
            }
            if (point < 0 || point > end) continue;
            int pointEnd = info.indexOf(' ', point);
            if (pointEnd < 0 || pointEnd > end) continue;
            int optionsEnd = info.indexOf(' ', pointEnd + 1);
            if (optionsEnd < 0 || optionsEnd > end) optionsEnd = end;
            String by = "";
            int dash = fuse ? info.indexOf(" - ", optionsEnd) : -1;
            if (dash >= 0 && dash < end) {
                int typeEnd = info.indexOf(' ', dash + 3);
                if (typeEnd < 0 || typeEnd > end) typeEnd = end;
                String type = info.substring(dash + 3, typeEnd);
                if (type.equals("fuse") || type.equals("fuseblk") || type.startsWith("fuse.")) {
                    int source = info.indexOf(' ', typeEnd + 1);
                    String options = "," + (source < 0 || source > end ? "" : info.substring(source + 1, end));
                    int at = options.indexOf(",user_id=");
                    int from = at + 9;
                    int to = from;
                    while (at >= 0 && to < options.length() && options.charAt(to) >= '0' && options.charAt(to) <= '9') to++;
                    by = at >= 0 && to > from ? options.substring(from, to) : "?";
                }
            }
            table.add(unescape(info.substring(point, pointEnd)));
            table.add(info.substring(pointEnd + 1, optionsEnd));
            table.add(by);
            table.add(device(info, device, info.indexOf(' ', device)));
        }
        return table.toArray(new String[0]);
    }

    /**
     * A device field, MAJOR:MINOR, as the number that stat gives for a file on it (the C
     * library's encoding of a dev_t), in decimal; "" where the field is not one.
     */
    private static String device(String info, int from, int to) {
        long major = 0, minor = 0;
        int colon = info.indexOf(':', from);
        if (colon <= from || colon >= to - 1) return "";
        for (int i = from; i < to; i++) {
            char c = info.charAt(i);
            if (i == colon) continue;
            if (c < '0' || c > '9' || (i < colon ? major : minor) > 0xffffffffL) return "";
            if (i < colon) major = major * 10 + (c - '0');
            else minor = minor * 10 + (c - '0');
        }
        return Long.toString(((major & 0xfffL) << 8) | ((major & ~0xfffL) << 32) | (minor & 0xffL) | ((minor & ~0xffL) << 12));
    }

    /** A mount point as the kernel writes it: space, tab, newline and backslash as octal escapes. */
    static String unescape(String field) {
        if (field.indexOf('\\') < 0) return field;
        StringBuilder out = new StringBuilder(field.length());
        for (int i = 0; i < field.length(); i++) {
            char c = field.charAt(i);
            if (c == '\\' && octal(field, i + 1) && octal(field, i + 2) && octal(field, i + 3)) {
                c = (char) (((field.charAt(i + 1) - '0') << 6) | ((field.charAt(i + 2) - '0') << 3)
                        | (field.charAt(i + 3) - '0'));
                i += 3;
            }
            out.append(c);
        }
        return out.toString();
    }

    private static boolean octal(String s, int i) {
        return i < s.length() && s.charAt(i) >= '0' && s.charAt(i) <= '7';
    }

    /** Whether the path is the mount point or lies below it. */
    private static boolean under(String path, String point) {
        return point.equals("/") || path.equals(point)
                || (path.startsWith(point) && path.charAt(point.length()) == '/');
    }

    /** Whether a later mount of the table is mounted over the one at index m. */
    private static boolean mountedOver(String[] mounts, int m) {
        for (int later = m + FIELDS; later < mounts.length; later += FIELDS) {
            if (mounts[later].equals(mounts[m])) return true;
        }
        return false;
    }

    /** Whether a mount's mounter, as the table has it, is neither root nor this uid. */
    private static boolean foreign(String by, long uid) {
        return !by.isEmpty() && !by.equals("0") && !by.equals(Long.toString(uid));
    }

    /**
     * Why a path (real, absolute) is not to be looked at: a file system on its way, or at it,
     * that neither root nor this uid mounted; null where there is none.
     */
    static String foreignMount(String[] mounts, String path, long uid) {
        if (mounts == null) return null;
        for (int m = 0; m < mounts.length; m += FIELDS) {
            if (foreign(mounts[m + 2], uid) && under(path, mounts[m]) && !mountedOver(mounts, m)) {
                return mountedBy(path, mounts, m);
            }
        }
        return null;
    }

    /** That a path lies on the table's mount m, by whom. */
    private static String mountedBy(String path, String[] mounts, int m) {
        String by = mounts[m + 2];
        return path + " lies on a file system mounted at " + mounts[m] + (by.equals("?")
                ? " whose mounter cannot be known (FUSE without user_id)"
                : by.startsWith("?") ? " by user_id=" + by.substring(1) + " of a user namespace"
                        + " whose numbering this one's may not share"
                : " by another user (uid " + by + ")");
    }

    /** The owner of the root folder, 0 where it cannot be told (or on Windows, uid < 0). */
    static long rootOwner(long uid) {
        try {
            if (uid >= 0) return ((Number) Files.getAttribute(Paths.get("/"), "unix:uid")).longValue();
        } catch (IOException | RuntimeException cannotTell) {
            // as root's
        }
        return 0;
    }

    /** Whether a real path lies on a file system mounted noexec; false where the table says nothing. */
    static boolean isNoexec(String[] mounts, String path) {
        if (mounts == null) return false;
        int best = -1;
        boolean noexec = false;
        for (int m = 0; m < mounts.length; m += FIELDS) {
            String point = mounts[m];
            // Later lines are mounted over earlier ones at the same point.
            if (!under(path, point) || point.length() < best) continue;
            best = point.length();
            noexec = ("," + mounts[m + 1] + ",").contains(",noexec,");
        }
        return noexec;
    }

    /** A folder's mode at its making: the owner's alone (the umask may still take some). */
    FileAttribute<?>[] ownerOnly() {
        if (windows) return new FileAttribute<?>[0];
        return new FileAttribute<?>[] {
            PosixFilePermissions.asFileAttribute(PosixFilePermissions.fromString("rwx------"))
        };
    }

    /**
     * Where files have an owner but no mode (Windows): why the folder is not the user's, or null
     * when it is a real folder (no link) owned by this account, or by the system or the
     * administrators (an elevated process's files are theirs). A file system without owners has
     * nothing to compare.
     */
    String foreignOwner(Path dir) {
        UserPrincipal owner;
        try {
            if (!Files.isDirectory(dir, LinkOption.NOFOLLOW_LINKS)) {
                return dir + " is not a folder (a link?)";
            }
            owner = Files.getOwner(dir, LinkOption.NOFOLLOW_LINKS);
        } catch (IOException | RuntimeException e) {
            if (e instanceof UnsupportedOperationException) return null;  // no owners to compare
            return dir + " cannot be examined (" + Attempts.reason(e) + ")";
        }
        String name = owner.getName();
        if (name.equals("NT AUTHORITY\\SYSTEM") || name.equals("BUILTIN\\Administrators")) return null;
        try {
            UserPrincipal me = dir.getFileSystem().getUserPrincipalLookupService()
                    .lookupPrincipalByName(account(given));
            if (owner.equals(me)) return null;
        } catch (IOException | RuntimeException unknown) {
            return dir + " belongs to " + name + ", and the account " + account(given)
                    + " cannot be looked up (" + Attempts.reason(unknown) + ")";
        }
        return dir + " belongs to " + name;
    }

    static String octal(int mode) {
        String s = Integer.toOctalString(mode & 07777);
        return "0000".substring(Math.min(4, s.length())) + s;
    }

    /**
     * The uid the kernel shows for every owner that this process's user namespace does not map
     * (/proc/sys/kernel/overflowuid; 65534 unless set otherwise).
     */
    static long overflowUid() {
        try (InputStream in = new FileInputStream("/proc/sys/kernel/overflowuid")) {
            byte[] buf = new byte[24];
            int n = in.read(buf);
            long uid = 0;
            int digits = 0;
            for (int i = 0; i < n && buf[i] >= '0' && buf[i] <= '9'; i++, digits++) uid = uid * 10 + buf[i] - '0';
            if (digits > 0 && digits < 11) return uid;
        } catch (IOException e) {
            // the kernel's default
        }
        return 65534;
    }

    /**
     * Whether this process runs as the overflow uid: then every owner its user namespace does not
     * map reads as its own, mapped or not (unshare -U with no map, or one onto that uid), and no
     * folder can be told to be this user's.
     */
    static boolean unmapped(long uid) {
        return uid >= 0 && uid == overflowUid();
    }

    /** This process's uid, or -1 where the platform has no owner and mode view (Windows). */
    static long uid() throws IOException {
        try {
            // /proc/self belongs to the process's effective uid, the owner of what it creates.
            return ((Number) Files.getAttribute(Paths.get("/proc/self"), "unix:uid")).longValue();
        } catch (IOException | RuntimeException e) {
            if (File.separatorChar != '/') return -1;
            return userId(e);  // no /proc
        }
    }

    /**
     * The uid where /proc cannot tell it, from the JDK's own Unix module. Trusted only with a
     * user name: for a uid without a passwd entry that module reports uid 0. Without a uid the
     * folders cannot be checked, so no copy is made.
     */
    private static long userId(Exception noProc) throws IOException {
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
                + " against (/proc/self: " + Attempts.reason(noProc) + ")");
    }
}
