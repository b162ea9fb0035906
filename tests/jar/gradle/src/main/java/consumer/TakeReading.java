package consumer;

import Vellaroska.GestoreNative;

/** Takes a reading through the dependency that Gradle resolved. */
public class TakeReading {
    public static void main(String[] args) {
        GestoreNative g = new GestoreNative();
        float cpu = g.getCpuNative();
        long free = g.getMemNative();
        System.out.println("gradle consumer: cpu " + cpu + ", memTot " + g.memTot + ", free " + free);
        System.exit(cpu >= 0 && free > 0 && g.memTot >= free ? 0 : 1);
    }
}
