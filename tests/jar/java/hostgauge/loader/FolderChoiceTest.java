package hostgauge.loader;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.Arrays;
import java.util.Map;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * Which folder a JVM's copy goes to, for every kind of java.io.tmpdir, $XDG_RUNTIME_DIR and home
 * directory: the first that can serve, each failure being that folder's reason and never the end
 * of the chain. Each row is a JVM of its own in the C locale, where a path with an "ä" cannot be
 * made. This test's own JVM may be in such a locale too: a shell makes those folders, and puts the
 * "ä" into the row's arguments and environment in place of {@link #UNENCODABLE}.
 */
@Tag("loader")
class FolderChoiceTest {
    private static final String[] TMP = {"safe", "unsafe", "missing", "unencodable"};
    private static final String[] RUNTIME = {"unset", "unsafe", "unencodable", "relative", "safe"};
    private static final String[] HOME = {"good", "missing"};
    /** Stands for "ä" (UTF-8 C3 A4) in the names that the shell below makes. */
    private static final String UNENCODABLE = "%U";
    /** Runs its arguments with UNENCODABLE as "ä" in each, and in $XDG_RUNTIME_DIR. */
    private static final String WITH_UNENCODABLE = "u=$(printf '\\303\\244'); n=$#; i=0\n"
            + "while [ $i -lt $n ]; do a=$1; shift; set -- \"$@\" \"$(printf %s \"$a\" | sed \"s/%U/$u/g\")\"; i=$((i + 1)); done\n"
            + "[ -z \"${XDG_RUNTIME_DIR+x}\" ] || export XDG_RUNTIME_DIR=\"$(printf %s \"$XDG_RUNTIME_DIR\" | sed \"s/%U/$u/g\")\"\n"
            + "exec \"$@\"";

    private static Path folder(Path p, String mode) throws IOException {
        Files.createDirectories(p);
        Files.setPosixFilePermissions(p, PosixFilePermissions.fromString(mode));
        return p;
    }

    @Test
    void theFirstFolderThatCanServeIsUsed(@TempDir Path work) throws Exception {
        String java = Paths.get(System.getProperty("java.home"), "bin", "java").toString();
        String own = Folders.ownName(Folders.uid(), null);
        int row = 0;
        for (String tmpKind : TMP) {
            for (String runtimeKind : RUNTIME) {
                for (String homeKind : HOME) {
                    Path base = folder(work.toRealPath().resolve("row" + row++), "rwx------");
                    Path tmp = base.resolve(tmpKind.equals("unencodable") ? "tmp-" + UNENCODABLE : "tmp");
                    if (tmpKind.equals("safe")) folder(tmp, "rwx------");
                    if (tmpKind.equals("unsafe")) folder(tmp, "rwxrwxrwx");
                    if (tmpKind.equals("unencodable")) unencodableFolder(tmp);
                    Path runtime = base.resolve(runtimeKind.equals("unencodable") ? "run-" + UNENCODABLE : "run");
                    if (runtimeKind.equals("unencodable")) unencodableFolder(runtime);
                    else if (!runtimeKind.equals("unset")) folder(runtime, runtimeKind.equals("unsafe") ? "rwxrwxrwx" : "rwx------");
                    Path home = base.resolve("home");
                    if (homeKind.equals("good")) folder(home, "rwxr-xr-x");

                    ProcessBuilder pb = new ProcessBuilder("sh", "-c", WITH_UNENCODABLE, "sh",
                            java, "-Djava.io.tmpdir=" + tmp, "-Duser.home=" + home);
                    if (feature() >= 24) pb.command().add("--enable-native-access=ALL-UNNAMED");
                    pb.command().addAll(Arrays.asList("-cp", classPath(), "hostgauge.loader.WhereLoaded"));
                    Map<String, String> env = pb.environment();
                    env.put("LC_ALL", "C");
                    env.remove("XDG_CACHE_HOME");
                    env.remove("XDG_RUNTIME_DIR");
                    if (runtimeKind.equals("relative")) env.put("XDG_RUNTIME_DIR", "run");
                    else if (!runtimeKind.equals("unset")) env.put("XDG_RUNTIME_DIR", runtime.toString());
                    pb.directory(base.toFile()).redirectErrorStream(true);
                    String out = run(pb);

                    String what = "tmpdir " + tmpKind + ", runtime " + runtimeKind + ", home " + homeKind + ": " + out;
                    Path expected = tmpKind.equals("safe") ? tmp
                            : runtimeKind.equals("safe") ? runtime
                            : homeKind.equals("good") ? home.resolve(".cache") : null;
                    if (expected != null) {
                        assertTrue(out.startsWith("copy: " + expected.resolve(own).resolve("hostgauge-")), what);
                        assertTrue(out.trim().endsWith(".so (deleted)"), what);
                        assertEquals(1, out.split("\n").length, what);
                        continue;
                    }
                    assertTrue(out.startsWith("error: "), what);
                    assertTrue(out.contains("no folder can hold a copy of the native: java.io.tmpdir "), what);
                    assertTrue(out.contains("; $XDG_RUNTIME_DIR "), what);
                    assertTrue(out.contains("; the cache folder " + home.resolve(".cache") + " does not exist"), what);
                    assertTrue(out.contains("with -Dhostgauge.tmpdir=<folder>"), what);
                    assertTrue(out.contains("  2. System.loadLibrary(\"hostgauge\")"), what);
                    assertTrue(!out.contains("Exception"), "no exception class in the reasons: " + what);
                }
            }
        }
    }

    /** A folder of mode 0700 whose name has "ä" for UNENCODABLE, made by the shell. */
    private static void unencodableFolder(Path p) throws Exception {
        Process mkdir = new ProcessBuilder("sh", "-c", WITH_UNENCODABLE, "sh", "mkdir", "-m", "700", p.toString())
                .inheritIO().start();
        assertEquals(0, mkdir.waitFor(), "mkdir " + p);
    }

    /** This JVM's feature release: 8 for "1.8.0_504", 17 for "17.0.21". */
    private static int feature() {
        String v = System.getProperty("java.version");
        String[] parts = v.split("[._+-]");
        return Integer.parseInt(parts[0].equals("1") ? parts[1] : parts[0]);
    }

    /** The jar and the tests' own classes. */
    private static String classPath() throws Exception {
        String tests = Paths.get(WhereLoaded.class.getProtectionDomain().getCodeSource().getLocation().toURI()).toString();
        return JarTesting.jar() + java.io.File.pathSeparator + tests;
    }

    private static String run(ProcessBuilder pb) throws Exception {
        Process p = pb.start();
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        try (InputStream in = p.getInputStream()) {
            byte[] buf = new byte[4096];
            for (int n; (n = in.read(buf)) > 0; ) out.write(buf, 0, n);
        }
        // JDK 21 and later say so when java.io.tmpdir is missing, which some rows mean.
        String text = new String(out.toByteArray(), StandardCharsets.UTF_8)
                .replaceAll("(?m)^WARNING: java.io.tmpdir directory does not exist.*\n", "");
        assertEquals(0, p.waitFor(), text);
        return text;
    }
}
