/** One reading from a fresh JVM: what an application pays when it first touches the class. */
public final class FirstUse {
    public static void main(String[] args) {
        Vellaroska.GestoreNative g = new Vellaroska.GestoreNative();
        if (g.getMemNative() == Long.MIN_VALUE) System.out.println("unreachable");
    }
}
