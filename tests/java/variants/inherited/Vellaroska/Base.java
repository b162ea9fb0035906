package Vellaroska;

public class Base {
    public float cpu;
    public long memTot;
    public long memUsed;
    public long memFree;
}
