package hostgauge.jvmtest;

import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;

/** The totals line of the real `free -t`, read the plain Java way, for comparison. */
public final class FreeTotals {
    private FreeTotals() {}

    public static long[] read() throws Exception {
        ProcessBuilder pb = new ProcessBuilder("/usr/bin/free", "-t");
        pb.environment().put("LC_ALL", "C");
        Process p = pb.start();
        long[] totals = null;
        try (BufferedReader r = new BufferedReader(
                new InputStreamReader(p.getInputStream(), StandardCharsets.US_ASCII))) {
            for (String line; (line = r.readLine()) != null; ) {
                if (line.startsWith("Total:")) {
                    String[] f = line.substring(6).trim().split("\\s+");
                    totals = new long[] {Long.parseLong(f[0]), Long.parseLong(f[1]), Long.parseLong(f[2])};
                }
            }
        }
        p.waitFor();
        if (totals == null) throw new IllegalStateException("free -t printed no Total: line");
        return totals;
    }
}
