package hostgauge;

import Vellaroska.GestoreNative;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;

/**
 * Prints a few live readings with what each figure means on this platform; with --watch it keeps
 * printing, once a second, until interrupted. The jar's Main-Class.
 */
public final class Readings {
    private Readings() {}

    public static void main(String[] args) throws InterruptedException {
        boolean watch = args.length > 0 && args[0].equals("--watch");
        boolean windows = System.getProperty("os.name").startsWith("Windows");
        int processors = Runtime.getRuntime().availableProcessors();
        Package p = Readings.class.getPackage();
        String version = p == null ? null : p.getImplementationVersion();
        System.out.printf("hostgauge %s on %s %s, %s-bit JVM, %d processors%n",
                version == null ? "(classes)" : version, System.getProperty("os.name"),
                System.getProperty("os.arch"), System.getProperty("sun.arch.data.model"), processors);
        if (windows) {
            System.out.println("  cpu:    percent busy of processor 0 alone, 0 to 100, over 200 ms");
            System.out.println("  memory: bytes of physical memory (the page file is not included)");
        } else {
            System.out.println("  cpu:    sum of the per-process lifetime averages of ps, in percent of one"
                    + " processor (not divided by the " + processors + ")");
            System.out.println("  memory: KiB of physical memory and swap together, from free -t");
            String[][] tools = {{"/bin/ps", "-o pcpu"}, {"/usr/bin/free", "-t"}};
            for (String[] tool : tools) {
                String note = toolNote(Paths.get(tool[0]), tool[1]);
                if (note != null) {
                    System.out.println("  note:   " + note + ": its readings stay 0 until procps is"
                            + " installed (on Alpine: apk add procps)");
                }
            }
        }
        System.out.printf("%8s %16s %16s %16s%n", "cpu", "memTot", "memUsed", "memFree");
        GestoreNative probe = new GestoreNative();
        for (int i = 0; watch || i < 3; i++) {
            if (i > 0) Thread.sleep(1000);
            float cpu = probe.getCpuNative();
            probe.getMemNative();
            System.out.printf("%8.1f %16d %16d %16d%n", cpu, probe.memTot, probe.memUsed, probe.memFree);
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
