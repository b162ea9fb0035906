package consumer;

import Vellaroska.GestoreNative;

/** Takes one reading of each kind and fails unless both are plausible. */
public final class TakeReading {
    public static void main(String[] args) {
        GestoreNative g = new GestoreNative();
        float cpu = g.getCpuNative();
        long free = g.getMemNative();
        System.out.printf("consumer: cpu %f, memory total %d, used %d, free %d%n", cpu, g.memTot,
                g.memUsed, free);
        boolean right = cpu >= 0 && g.memTot > 0 && free > 0 && g.memUsed + free <= g.memTot;
        if (!right) {
            System.out.println("consumer: implausible readings");
            System.exit(1);
        }
    }
}
