/**
 * An application's code with no permissions of its own under a security manager: the jar's
 * loader must manage with the permissions granted to the jar.
 */
public final class TakeReading {
    public static void main(String[] args) {
        Vellaroska.GestoreNative g = new Vellaroska.GestoreNative();
        System.out.println("memTot " + (g.getMemNative() >= 0 ? g.memTot : -1));
    }
}
