import Vellaroska.GestoreNative;
import java.io.BufferedReader;
import java.io.FileInputStream;
import java.io.InputStream;
import java.io.InputStreamReader;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.util.Arrays;

/**
 * Cost of one reading through the library, beside the bare run of the same program from a tiny C
 * host and the JDK's ProcessBuilder doing the same job. The three are interleaved call by call, so
 * that they meet the same machine state; the medians are printed in microseconds.
 * Usage: ReadingCost N BARE_RUN_HOST [DESCRIPTORS]
 * With DESCRIPTORS, that many more files are held open first, as a busy server holds its sockets
 * and files (the JVM opens them without close-on-exec).
 */
public final class ReadingCost {
    interface Job {
        long run() throws Exception;  // microseconds
    }

    static long timed(Runnable r) {
        long t0 = System.nanoTime();
        r.run();
        return (System.nanoTime() - t0) / 1000;
    }

    static long processBuilder(String... command) throws Exception {
        long t0 = System.nanoTime();
        Process p = new ProcessBuilder(command).start();
        byte[] buf = new byte[4096];
        try (InputStream in = p.getInputStream()) {
            while (in.read(buf) > 0) {
            }
        }
        p.waitFor();
        return (System.nanoTime() - t0) / 1000;
    }

    static long median(long[] t) {
        long[] s = t.clone();
        Arrays.sort(s);
        return s[s.length / 2];
    }

    public static void main(String[] args) throws Exception {
        int n = Integer.parseInt(args[0]);
        int descriptors = args.length > 2 ? Integer.parseInt(args[2]) : 0;
        FileInputStream[] held = new FileInputStream[descriptors];
        for (int i = 0; i < descriptors; i++) held[i] = new FileInputStream("/dev/null");
        Process host = new ProcessBuilder(args[1]).start();
        OutputStream toHost = host.getOutputStream();
        BufferedReader fromHost = new BufferedReader(
                new InputStreamReader(host.getInputStream(), StandardCharsets.US_ASCII));
        GestoreNative g = new GestoreNative();

        String[][] readings = {{"Mem", "free", "/usr/bin/free", "-t"}, {"Cpu", "ps", "/bin/ps", "-A", "-o", "pcpu"}};
        for (String[] r : readings) {
            Job lib = r[0].equals("Mem") ? () -> timed(g::getMemNative) : () -> timed(g::getCpuNative);
            Job bare = () -> {
                toHost.write((r[1] + "\n").getBytes(StandardCharsets.US_ASCII));
                toHost.flush();
                return Long.parseLong(fromHost.readLine().trim());
            };
            Job pb = () -> processBuilder(Arrays.copyOfRange(r, 2, r.length));
            Job[] jobs = {lib, bare, pb};
            long[][] t = new long[3][n];
            for (int i = -20; i < n; i++) {  // the first 20 rounds warm up
                for (int j = 0; j < 3; j++) {
                    long us = jobs[j].run();
                    if (i >= 0) t[j][i] = us;
                }
            }
            System.out.printf("%s %d %d %d%n", r[0], median(t[0]), median(t[1]), median(t[2]));
        }
        toHost.close();
        host.waitFor();
        for (FileInputStream f : held) f.close();
    }
}
