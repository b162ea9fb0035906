package hostgauge.loader;

/**
 * Loads the reference class and prints where its copy came from ("copy: FILE"), or the loader's
 * error on one line ("error: MESSAGE"): for tests that start JVMs of their own.
 */
public final class WhereLoaded {
    private WhereLoaded() {}

    public static void main(String[] args) throws Exception {
        try {
            Class.forName("Vellaroska.GestoreNative");
        } catch (UnsatisfiedLinkError e) {
            System.out.println("error: " + e.getMessage().replace('\n', ' '));
            return;
        }
        for (String file : JarTesting.mapped("/hostgauge-")) {
            if (file.contains(".so")) System.out.println("copy: " + file);
        }
    }
}
