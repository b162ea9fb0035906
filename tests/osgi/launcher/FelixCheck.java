import java.io.File;
import java.util.HashMap;
import java.util.Map;
import org.apache.felix.framework.FrameworkFactory;
import org.osgi.framework.Bundle;
import org.osgi.framework.BundleContext;
import org.osgi.framework.launch.Framework;

/**
 * Starts Debian's Felix, installs the hostgauge jar and the consumer bundle, and starts the
 * consumer, whose activator takes a reading. Exits non-zero if anything fails.
 * Usage: FelixCheck STORAGE HOSTGAUGE_JAR CONSUMER_JAR
 */
public class FelixCheck {
    public static void main(String[] args) throws Exception {
        Map<String, String> config = new HashMap<>();
        config.put("org.osgi.framework.storage", args[0]);
        config.put("org.osgi.framework.storage.clean", "onFirstInit");
        // Debian's Felix 4 knows the Java SE environments up to 8 only: on a later JVM it offers
        // none, so a bundle that requires one (osgi.ee) would not resolve. Offer what this JVM is.
        // The JVM's feature release: 8 for "1.8.0_504", 17 for "17.0.21".
        String[] version = System.getProperty("java.version").split("[._+-]");
        int feature = Integer.parseInt(version[0].equals("1") ? version[1] : version[0]);
        StringBuilder versions = new StringBuilder("1.0,1.1,1.2,1.3,1.4,1.5,1.6,1.7,1.8");
        for (int v = 9; v <= feature; v++) versions.append(',').append(v);
        config.put("org.osgi.framework.system.capabilities.extra",
                "osgi.ee; osgi.ee=\"JavaSE\"; version:List<Version>=\"" + versions + "\"");
        Framework framework = new FrameworkFactory().newFramework(config);
        framework.start();
        try {
            BundleContext context = framework.getBundleContext();
            Bundle library = context.installBundle(new File(args[1]).toURI().toString());
            Bundle consumer = context.installBundle(new File(args[2]).toURI().toString());
            consumer.start();
            System.out.println("bundle " + library.getSymbolicName() + " " + library.getVersion()
                    + " exports " + library.getHeaders().get("Export-Package"));
            if (library.getState() != Bundle.RESOLVED && library.getState() != Bundle.ACTIVE) {
                throw new IllegalStateException("the hostgauge bundle is not resolved: " + library.getState());
            }
        } finally {
            framework.stop();
            framework.waitForStop(10000);
        }
    }
}
