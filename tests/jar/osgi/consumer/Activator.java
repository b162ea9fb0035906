package consumer;

import Vellaroska.GestoreNative;
import org.osgi.framework.BundleActivator;
import org.osgi.framework.BundleContext;

/** A bundle that imports Vellaroska from the hostgauge bundle and takes a reading as it starts. */
public class Activator implements BundleActivator {
    @Override
    public void start(BundleContext context) {
        GestoreNative g = new GestoreNative();
        float cpu = g.getCpuNative();
        long free = g.getMemNative();
        System.out.println("bundle consumer: cpu " + cpu + ", memTot " + g.memTot + ", free " + free);
        if (cpu < 0 || free <= 0 || g.memTot < free) throw new IllegalStateException("no reading");
    }

    @Override
    public void stop(BundleContext context) {}
}
