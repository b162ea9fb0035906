package hostgauge;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.io.BufferedReader;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.InputStreamReader;
import java.util.concurrent.TimeUnit;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * java -jar's command line, and what it tells a user whose listing programs cannot give readings
 * (Alpine's BusyBox).
 */
@Tag("loader")
class ReadingsTest {
    @Test
    void namesAMissingOrForeignListingProgram(@TempDir Path dir) throws IOException {
        Path busybox = Files.write(dir.resolve("busybox"),
                "\u007fELF BusyBox v1.36.1 multi-call binary".getBytes(StandardCharsets.ISO_8859_1));
        Path ps = Files.createSymbolicLink(dir.resolve("ps"), busybox);
        assertEquals(ps + " is not the procps program (BusyBox's, for one, takes no -o pcpu)",
                Readings.toolNote(ps, "-o pcpu"));
        Path free = dir.resolve("free");
        assertEquals(free + " is missing", Readings.toolNote(free, "-t"));
        assertEquals(dir + " is missing", Readings.toolNote(dir, "-t"), "a folder is no program");
    }

    @Test
    void saysNothingOfProcps() {
        for (String tool : new String[] {"/bin/ps", "/usr/bin/free"}) {
            Path program = Paths.get(tool);
            assumeTrue(Files.isRegularFile(program), tool + " is not installed");
            assertNull(Readings.toolNote(program, "-t"), tool);
        }
    }

    @Test
    void parsesTheCommandLine() {
        Object[][] good = {
            // arguments | help, version, watch, interval in ms
            {"", false, false, false, 1000L},
            {"--watch", false, false, true, 1000L},
            {"--watch --interval 2.5", false, false, true, 2500L},
            {"--interval=0.2 --watch", false, false, true, 200L},
            {"--interval .5", false, false, false, 500L},
            {"-h", true, false, false, 1000L},
            {"--help --watch", true, false, true, 1000L},
            {"--version", false, true, false, 1000L},
            {"--watch --", false, false, true, 1000L},
            {"--interval 86400", false, false, false, 86_400_000L},
            {"--interval 0.0001", false, false, false, 1L},
        };
        for (Object[] c : good) {
            String line = (String) c[0];
            Readings.Options o = Readings.parse(line.isEmpty() ? new String[0] : line.split(" "));
            assertEquals(c[1], o.help, line);
            assertEquals(c[2], o.version, line);
            assertEquals(c[3], o.watch, line);
            assertEquals(c[4], o.intervalMillis, line);
        }
        String[][] bad = {
            {"--bogus", "unknown argument: --bogus"}, {"5", "unknown argument: 5"},
            {"--watch extra", "unknown argument: extra"}, {"--interval", "--interval needs a number of seconds"},
            {"--interval 0", "not 0"}, {"--interval -1", "not -1"}, {"--interval NaN", "not NaN"},
            {"--interval 1e3", "not 1e3"}, {"--interval 90000", "not 90000"}, {"--interval=", "not "},
            {"-- --watch", "unknown argument: --watch"}, {"-- x", "unknown argument: x"},
            {"--extract", "--extract needs a folder"}, {"--extract=", "--extract needs a folder"},
        };
        assertEquals("/opt/natives", Readings.parse(new String[] {"--extract", "/opt/natives"}).extract);
        assertEquals("n", Readings.parse(new String[] {"--extract=n"}).extract);
        for (String[] c : bad) {
            IllegalArgumentException e = assertThrows(IllegalArgumentException.class,
                    () -> Readings.parse(c[0].split(" ")), c[0]);
            assertTrue(e.getMessage().contains(c[1]), c[0] + ": " + e.getMessage());
        }
    }

    /**
     * The jar as a user runs it: what each command line prints, where, and the exit status. A
     * machine the jar has no native for (os.arch sparcv9) gets the loader's message as one line,
     * no table and no stack trace.
     */
    @Test
    void theCommandLineAnswersAsCommandsDo() throws Exception {
        String usage = "Usage: java -jar " + Paths.get(System.getProperty("hostgauge.jar")).getFileName() + " [";
        String noNative = "hostgauge: no native library could be loaded for os.name \"Linux\", os.arch \"sparcv9\""
                + " (linux-sparcv9). Attempts: 1. ";
        String[] none = {};
        Object[][] cases = {
            // JVM options | arguments | exit | standard output starts with | standard error starts
            // with ("": each stream must then be empty)
            {none, new String[] {"--help"}, 0, usage, ""},
            {none, new String[] {"-h"}, 0, usage, ""},
            {none, new String[] {"--version"}, 0, "hostgauge 1.", ""},
            {none, new String[] {"--bogus"}, 2, "", "hostgauge: unknown argument: --bogus\nUsage: "},
            {none, new String[] {"5"}, 2, "", "hostgauge: unknown argument: 5\nUsage: "},
            {none, new String[] {"--watch", "extra"}, 2, "", "hostgauge: unknown argument: extra\nUsage: "},
            {none, new String[] {"--interval", "0.1"}, 0, "hostgauge 1.", ""},
            {new String[] {"-Dos.arch=sparcv9"}, new String[] {"--interval", "0.1"}, 1, "", noNative},
        };
        for (Object[] c : cases) {
            String[] args = (String[]) c[1];
            Process p = jar((String[]) c[0], args).start();
            String out = readAll(p.getInputStream());
            String err = readAll(p.getErrorStream());
            String what = String.join(" ", (String[]) c[0]) + " " + String.join(" ", args) + ":\n" + out + err;
            assertEquals(c[2], p.waitFor(), what);
            String outStart = (String) c[3];
            String errStart = (String) c[4];
            if (outStart.isEmpty()) assertEquals("", out, what);
            else assertTrue(out.startsWith(outStart), what);
            if (errStart.isEmpty()) assertEquals("", err, what);
            else assertTrue(err.startsWith(errStart), what);
            if (args[0].equals("--interval") && (int) c[2] == 0) {
                assertEquals(7, out.split("\n").length, "three readings: " + what);
            }
            if (errStart.equals(noNative)) {
                assertEquals(1, err.split("\n").length, "one line: " + what);
                assertTrue(err.contains("System.loadLibrary(\"hostgauge\")"), "the last route: " + what);
            }
        }
        assertEquals(Readings.usage(Paths.get(System.getProperty("hostgauge.jar")).getFileName().toString()),
                readAll(jar(new String[] {"--help"}).start().getInputStream()));
    }

    /**
     * --extract, as an image is built: this machine's native, the jar's own bytes, readable by
     * every user, its path the whole output; a machine the jar has no native for, or no such
     * folder, is a failure that says so.
     */
    @Test
    void theCommandLineExtractsTheNative(@TempDir Path dir) throws Exception {
        Process p = jar(new String[] {"--extract", dir.toString()}).start();
        String out = readAll(p.getInputStream());
        String err = readAll(p.getErrorStream());
        assertEquals(0, p.waitFor(), out + err);
        assertEquals("", err);
        Path file = dir.resolve("libhostgauge.so");
        assertEquals(file + "\n", out);
        byte[] bundled;
        try (java.util.jar.JarFile jar = new java.util.jar.JarFile(System.getProperty("hostgauge.jar"))) {
            java.util.zip.ZipEntry e = jar.getEntry("hostgauge/loader/linux-"
                    + (System.getProperty("os.arch").equals("amd64") ? "x86_64" : "x86") + "/libhostgauge.so");
            bundled = readBytes(jar.getInputStream(e));
        }
        assertTrue(java.util.Arrays.equals(bundled, Files.readAllBytes(file)), "the jar's own native");
        assertTrue(java.nio.file.attribute.PosixFilePermissions.toString(Files.getPosixFilePermissions(file))
                .startsWith("rw-r--r--"), "readable by every user");
        assertEquals(1, Files.list(dir).count(), "nothing but the native left");

        Object[][] failures = {
            // JVM options | folder | standard error starts with
            {new String[] {"-Dos.arch=sparcv9"}, dir.toString(),
                "hostgauge: cannot extract the native: this jar has no native for linux-sparcv9"},
            {new String[0], dir.resolve("absent").toString(),
                "hostgauge: cannot extract the native: " + dir.resolve("absent") + " is not a folder"},
        };
        for (Object[] c : failures) {
            Process f = jar((String[]) c[0], new String[] {"--extract", (String) c[1]}).start();
            String fout = readAll(f.getInputStream());
            String ferr = readAll(f.getErrorStream());
            assertEquals(Readings.NO_READING, f.waitFor(), fout + ferr);
            assertEquals("", fout);
            assertTrue(ferr.startsWith((String) c[2]), ferr);
        }
    }

    /**
     * As shell scripts use it: output that cannot be written is an error with a message and its
     * own status, and the numbers keep their decimal point under a German locale.
     */
    @Test
    void theCommandLineServesShellScripts(@TempDir Path dir) throws Exception {
        String[][] modes = {{}, {"--version"}, {"--help"}, {"--watch", "--interval", "0.05"}};
        for (String[] args : modes) {
            // Standard error into a file: a JVM that never ends fails the test rather than hold it.
            Path errFile = dir.resolve("err");
            ProcessBuilder full = jar(args).redirectOutput(new java.io.File("/dev/full"))
                    .redirectError(errFile.toFile());
            Process p = full.start();
            try {
                assertTrue(p.waitFor(60, TimeUnit.SECONDS), String.join(" ", args) + ": still running");
                String err = new String(Files.readAllBytes(errFile), StandardCharsets.UTF_8);
                assertEquals(Readings.CANNOT_WRITE, p.exitValue(), String.join(" ", args) + ": " + err);
                assertTrue(err.contains("hostgauge: cannot write to standard output"), err);
            } finally {
                p.destroyForcibly();
            }
        }
        // A reader that has gone before the first line (| head -0): quiet, the readings' status.
        for (String[] args : modes) {
            Process p = jar(args).start();
            try {
                p.getInputStream().close();
                String err = readAll(p.getErrorStream());
                assertTrue(p.waitFor(60, TimeUnit.SECONDS), String.join(" ", args) + ": still running");
                assertEquals(0, p.exitValue(), String.join(" ", args) + ": " + err);
                assertEquals("", err, String.join(" ", args));
            } finally {
                p.destroyForcibly();
            }
        }
        ProcessBuilder german = jar(new String[0]);
        german.command().add(1, "-Duser.language=de");
        german.command().add(2, "-Duser.country=DE");
        Process p = german.start();
        String out = readAll(p.getInputStream());
        p.waitFor();
        String[] lines = out.split("\n");
        String reading = lines[lines.length - 1].trim().split(" +")[0];
        assertTrue(reading.matches("-?[0-9]+\\.[0-9]"), "a decimal point: " + out);
    }

    /** --watch into a reader that stops after a few lines (| head): the JVM ends, and says nothing. */
    @Test
    void watchingEndsWhenTheReaderHasGone() throws Exception {
        Process p = jar(new String[] {"--watch", "--interval", "0.05"}).redirectError(ProcessBuilder.Redirect.PIPE).start();
        try {
            BufferedReader lines = new BufferedReader(new InputStreamReader(p.getInputStream(), StandardCharsets.UTF_8));
            for (int i = 0; i < 8; i++) assertTrue(lines.readLine() != null, "line " + i);
            lines.close();
            assertTrue(p.waitFor(30, TimeUnit.SECONDS), "still running after its reader went");
            assertEquals(0, p.exitValue());
            assertEquals("", readAll(p.getErrorStream()));
        } finally {
            p.destroyForcibly();  // in every outcome: no JVM left watching
        }
    }

    private static ProcessBuilder jar(String[] args) {
        return jar(new String[0], args);
    }

    private static ProcessBuilder jar(String[] options, String[] args) {
        String javaBin = Paths.get(System.getProperty("java.home"), "bin", "java").toString();
        java.util.List<String> command = new java.util.ArrayList<>();
        command.add(javaBin);
        command.addAll(java.util.Arrays.asList(options));
        command.add("-jar");
        command.add(System.getProperty("hostgauge.jar"));
        command.addAll(java.util.Arrays.asList(args));
        return new ProcessBuilder(command);
    }

    private static byte[] readBytes(InputStream in) throws IOException {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        byte[] buf = new byte[4096];
        for (int n; (n = in.read(buf)) > 0; ) out.write(buf, 0, n);
        return out.toByteArray();
    }

    private static String readAll(InputStream in) throws IOException {
        return new String(readBytes(in), StandardCharsets.UTF_8);
    }
}
