import Vellaroska.GestoreNative;

/** Prints a few live readings; with --watch it keeps printing until interrupted. */
public final class HostgaugeDemo {
    public static void main(String[] args) throws InterruptedException {
        boolean watch = args.length > 0 && args[0].equals("--watch");
        String os = System.getProperty("os.name");
        boolean windows = os.startsWith("Windows");
        String unit = windows ? "bytes of physical memory" : "KiB of physical memory and swap";
        String cpuMeaning = windows
                ? "processor 0 busy, 0-100"
                : "sum of per-process averages from ps, not divided by the " + Runtime.getRuntime().availableProcessors() + " processors";
        GestoreNative probe = new GestoreNative();
        System.out.printf("hostgauge on %s (%s, %s-bit JVM)%n", os, System.getProperty("os.arch"),
                System.getProperty("sun.arch.data.model"));
        for (int i = 0; watch || i < 3; i++) {
            float cpu = probe.getCpuNative();
            long free = probe.getMemNative();
            System.out.printf("cpu %6.1f %%  (%s)   memory total %d, used %d, free %d %s%n",
                    cpu, cpuMeaning, probe.memTot, probe.memUsed, free, unit);
            Thread.sleep(1000);
        }
    }
}
