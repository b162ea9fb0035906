import java.io.File;
import java.util.HashMap;
import java.util.Map;
import org.osgi.framework.Bundle;
import org.osgi.framework.BundleContext;
import org.osgi.framework.launch.Framework;
import org.osgi.framework.launch.FrameworkFactory;

/**
 * Starts an OSGi framework as it comes (no configuration but its storage), installs the hostgauge
 * jar and the consumer bundle, and starts the consumer, whose activator takes a reading. Exits
 * non-zero if anything fails.
 * Usage: OsgiCheck FACTORY_CLASS STORAGE HOSTGAUGE_JAR CONSUMER_JAR
 */
public class OsgiCheck {
    public static void main(String[] args) throws Exception {
        FrameworkFactory factory = (FrameworkFactory) Class.forName(args[0]).getDeclaredConstructor().newInstance();
        Map<String, String> config = new HashMap<>();
        config.put("org.osgi.framework.storage", args[1]);
        config.put("org.osgi.framework.storage.clean", "onFirstInit");
        Framework framework = factory.newFramework(config);
        framework.start();
        try {
            BundleContext context = framework.getBundleContext();
            Bundle library = context.installBundle(new File(args[2]).toURI().toString());
            Bundle consumer = context.installBundle(new File(args[3]).toURI().toString());
            consumer.start();
            System.out.println(framework.getSymbolicName() + " " + framework.getVersion() + ": bundle "
                    + library.getSymbolicName() + " " + library.getVersion()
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
