package hostgauge;

import Vellaroska.GestoreNative;
import hostgauge.loader.NativeLoader;
import java.io.File;
import java.io.IOException;
import java.net.URISyntaxException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.Locale;

/**
 * Prints a few live readings with what each figure means on this platform; with --watch it keeps
 * printing until interrupted, or until its output is closed. The jar's Main-Class.
 */
public final class Readings {
    private Readings() {}

    /** The exit statuses, as --help lists them. */
    static final int NO_READING = 1;
    static final int BAD_ARGUMENTS = 2;
    static final int CANNOT_WRITE = 3;

    /** The help, naming the jar as it was run. */
    static String usage(String jar) {
        return "Usage: java -jar " + jar + " [--watch] [--interval SECONDS]\n"
                + "       java -jar " + jar + " --extract FOLDER\n"
                + "Prints three readings of this machine's processor and memory load, and what they mean.\n"
                + "  --watch             keep printing readings until interrupted, or until the reader has gone\n"
                + "  --interval SECONDS  the time between readings (default 1; decimals allowed)\n"
                + "  --extract FOLDER    write this machine's native into FOLDER and print its path, for\n"
                + "                      -Dhostgauge.library=<file> where no folder can hold a copy\n"
                + "  --version           print the version and exit\n"
                + "  -h, --help          print this help and exit\n"
                + "  --                  end of the options\n"
                + "Exit status: 0 when every reading was taken, " + NO_READING + " when one could not be"
                + " (the figures then say -1 or 0) or the native could not be extracted, "
                + BAD_ARGUMENTS + " for a wrong argument, " + CANNOT_WRITE + " when standard output could"
                + " not be written. A reader that has gone (a pipe into head) ends any mode quietly, with"
                + " the status of the readings taken.\n";
    }

    /** The file name of the jar these classes came from, or hostgauge-<version>.jar. */
    static String jarName(String version) {
        try {
            Path jar = Paths.get(Readings.class.getProtectionDomain().getCodeSource().getLocation().toURI());
            String name = jar.getFileName().toString();
            if (name.endsWith(".jar")) return name;
        } catch (URISyntaxException | RuntimeException noLocation) {
            // the usual name
        }
        return "hostgauge-" + (version == null ? "<version>" : version) + ".jar";
    }

    /** What the command line asks for. */
    static final class Options {
        boolean help;
        boolean version;
        boolean watch;
        long intervalMillis = 1000;
        /** The folder to write the native into, or null. */
        String extract;
    }

    /** The options, or IllegalArgumentException saying, in one line, what is wrong. */
    static Options parse(String[] args) {
        Options o = new Options();
        boolean options = true;
        for (int i = 0; i < args.length; i++) {
            String a = args[i];
            if (!options) {
                throw new IllegalArgumentException("unknown argument: " + a);
            } else if (a.equals("--")) {
                options = false;
            } else if (a.equals("-h") || a.equals("--help")) {
                o.help = true;
            } else if (a.equals("--version")) {
                o.version = true;
            } else if (a.equals("--watch")) {
                o.watch = true;
            } else if (a.equals("--extract") || a.startsWith("--extract=")) {
                String value = value(args, i, "--extract");
                if (!a.contains("=")) i++;
                if (value == null || value.isEmpty()) throw new IllegalArgumentException("--extract needs a folder");
                o.extract = value;
            } else if (a.equals("--interval") || a.startsWith("--interval=")) {
                String value = value(args, i, "--interval");
                if (!a.contains("=")) i++;
                if (value == null) throw new IllegalArgumentException("--interval needs a number of seconds");
                o.intervalMillis = seconds(value);
            } else {
                throw new IllegalArgumentException("unknown argument: " + a);
            }
        }
        return o;
    }

    /** The value of the option at args[i], after its "=" or as the next argument; null if none. */
    private static String value(String[] args, int i, String option) {
        if (args[i].startsWith(option + "=")) return args[i].substring(option.length() + 1);
        return i + 1 < args.length ? args[i + 1] : null;
    }

    private static long seconds(String value) {
        double s;
        try {
            s = Double.parseDouble(value);
        } catch (NumberFormatException e) {
            s = Double.NaN;
        }
        // A plain number: no NaN, Infinity, hexadecimal or exponent forms.
        if (!value.matches("[0-9]*\\.?[0-9]+|[0-9]+\\.") || !(s > 0) || s > 86400) {
            throw new IllegalArgumentException("--interval takes seconds above 0 and up to 86400, not " + value);
        }
        return Math.max(1, Math.round(s * 1000));
    }

    /**
     * Prints readings as {@code --help} says, then exits with the status that it lists.
     *
     * @param args the command line
     * @throws InterruptedException if the thread is interrupted between two readings
     */
    public static void main(String[] args) throws InterruptedException {
        System.exit(run(args));
    }

    static int run(String[] args) throws InterruptedException {
        Package p = Readings.class.getPackage();
        String version = p == null ? null : p.getImplementationVersion();
        Options o;
        try {
            o = parse(args);
        } catch (IllegalArgumentException e) {
            System.err.println("hostgauge: " + e.getMessage());
            System.err.print(usage(jarName(version)));
            return BAD_ARGUMENTS;
        }
        if (o.help) {
            System.out.print(usage(jarName(version)));
            return written(0);
        }
        if (o.version) {
            System.out.println("hostgauge " + (version == null ? "(classes)" : version));
            return written(0);
        }
        if (o.extract != null) {
            try {
                System.out.println(NativeLoader.extract(new File(o.extract)));
            } catch (IOException e) {
                System.err.println("hostgauge: cannot extract the native: " + e.getMessage());
                return NO_READING;
            }
            return written(0);
        }
        GestoreNative probe;
        try {
            probe = new GestoreNative();
        } catch (UnsatisfiedLinkError noNative) {
            // No table then: the loader's message, which names the machine and every route tried,
            // as one line for a script's log.
            System.err.println(noNative.getMessage().replaceAll("\\s*\n\\s*", " "));
            return NO_READING;
        }
        boolean windows = System.getProperty("os.name").startsWith("Windows");
        int processors = Runtime.getRuntime().availableProcessors();
        // Numbers in one form whatever the JVM's locale, as the readings themselves are taken.
        System.out.printf(Locale.ROOT, "hostgauge %s on %s %s, %s-bit JVM, %d processors%n",
                version == null ? "(classes)" : version, System.getProperty("os.name"),
                System.getProperty("os.arch"), System.getProperty("sun.arch.data.model"), processors);
        boolean failed = false;
        if (windows) {
            System.out.println("  cpu:    percent busy of processor 0 alone, 0 to 100, over 200 ms");
            System.out.println("  memory: bytes of physical memory (the page file is not included)");
        } else {
            System.out.println("  cpu:    sum of the per-process lifetime averages of ps, in percent of one"
                    + " processor (not divided by the " + processors + ")");
            System.out.println("  memory: KiB of physical memory and swap together, from free -t");
            // program | option it needs | what its readings print when it is missing | when it fails
            String[][] tools = {{"/bin/ps", "-o pcpu", "cpu 0.0", "cpu -1.0"},
                {"/usr/bin/free", "-t", "memory 0 0 0", "memory 0 0 -1"}};
            for (String[] tool : tools) {
                Path program = Paths.get(tool[0]);
                String note = toolNote(program, tool[1]);
                if (note != null) {
                    String printed = Files.isRegularFile(program) ? tool[3] + " (the program fails)"
                            : tool[2] + " (the program cannot be started)";
                    // On standard error: a script that reads the table keeps its lines where they are.
                    System.err.println("hostgauge: note: " + note + ": the readings print " + printed
                            + " until procps is installed (Debian, Ubuntu: apt-get install procps;"
                            + " Alpine: apk add procps)");
                    failed = true;
                }
            }
        }
        System.out.printf(Locale.ROOT, "%8s %16s %16s %16s%n", "cpu", "memTot", "memUsed", "memFree");
        for (int i = 0; o.watch || i < 3; i++) {
            // Output that failed (PrintStream only remembers it): a reader that has gone ends
            // quietly, any other failure with a message (written).
            if (System.out.checkError()) return written(failed ? NO_READING : 0);
            if (i > 0) Thread.sleep(o.intervalMillis);
            float cpu = probe.getCpuNative();
            probe.getMemNative();
            failed |= cpu < 0 || probe.memTot <= 0;
            System.out.printf(Locale.ROOT, "%8.1f %16d %16d %16d%n", cpu, probe.memTot, probe.memUsed,
                    probe.memFree);
        }
        return written(failed ? NO_READING : 0);
    }

    /**
     * The status, or CANNOT_WRITE with a message where standard output could not be written; a
     * pipe whose reader has gone (the one failure a pipe gives) keeps the status, quietly.
     */
    private static int written(int status) {
        if (!System.out.checkError() || outputIsPipe()) return status;
        System.err.println("hostgauge: cannot write to standard output");
        return CANNOT_WRITE;
    }

    /** Whether standard output is a pipe, as Linux names it; false where that cannot be told. */
    private static boolean outputIsPipe() {
        try {
            return Files.readSymbolicLink(Paths.get("/proc/self/fd/1")).toString().startsWith("pipe:");
        } catch (IOException | RuntimeException unknown) {
            return false;
        }
    }

    /**
     * Why a listing program cannot give readings, or null when it is procps's (which links its
     * library and so names it). BusyBox's ps and free, the default on Alpine, lack the options
     * the library passes.
     */
    static String toolNote(Path program, String option) {
        if (!Files.isRegularFile(program)) return program + " is missing";
        String text;
        try {
            text = new String(Files.readAllBytes(program), StandardCharsets.ISO_8859_1);
        } catch (IOException | RuntimeException unreadable) {
            return null;  // cannot tell; the readings will show
        }
        if (text.contains("procps")) return null;
        return program + " is not the procps program (BusyBox's, for one, takes no " + option + ")";
    }
}
